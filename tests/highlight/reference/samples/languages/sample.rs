//! Crate docs.
use std::collections::HashMap;
use std::fmt::{self, Display};

/// A point with a label.
#[derive(Debug, Clone, PartialEq)]
pub struct Point<'a, T: Copy + Default> {
    pub x: T,
    pub y: T,
    label: &'a str,
}

impl<'a, T: Copy + Default + Display> Display for Point<'a, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "{} ({}, {})", self.label, self.x, self.y)
    }
}

macro_rules! square {
    ($e:expr) => { $e * $e };
}

fn main() -> Result<(), Box<dyn std::error::Error>> {
    let mut counts: HashMap<&str, u32> = HashMap::new();
    for w in "a b a c".split_whitespace() {
        *counts.entry(w).or_insert(0) += 1;
    }
    let p = Point { x: 1.5f64, y: -2e3, label: "p" };
    let raw = r#"raw "string""#;
    let c = b'\n';
    match counts.get("a") {
        Some(&n) if n > 1 => println!("{p} {raw} {c} {}", square!(n)),
        Some(_) | None => unreachable!(),
    }
    /* nested /* comment */ still */
    Ok(())
}

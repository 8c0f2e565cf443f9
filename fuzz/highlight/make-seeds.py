#!/usr/bin/env python3
"""Writes the differential fuzzers' seed inputs (committed under
fuzz/highlight/seeds/): patterns of the built-in grammars that reach the
engine's changes (look-aheads to the line's end, alternations of
assertions, keyword lists, possessive runs), each with lines of the
reference corpus in the plain-text form stock_fuzz reads (0xFF, then up to
three patterns and a text, each ended by a NUL).
  fuzz/highlight/make-seeds.py        (from the repository top)
The same files come out every time."""
import hashlib
import json
import os
import pathlib

top = pathlib.Path(__file__).resolve().parents[2]
out = top / "fuzz/highlight/seeds/stock"
GRAMMARS = ["javascript", "css", "json", "markdown", "c", "cpp", "python", "html", "rust", "shellscript"]
# Constructs the engine's changes are about, in the patterns picked.
MARKS = [".*", "(?=", "(?!", "(?<=", "\\b", "|^|", "\\G", "*+", "++", "\\A", "$"]


def patterns_of(rule, into):
    for key in ("match", "begin", "end", "while"):
        if isinstance(rule.get(key), str):
            into.append(rule[key])
    for child in rule.get("patterns", []):
        patterns_of(child, into)
    for child in rule.get("repository", {}).values():
        patterns_of(child, into)


def corpus_lines():
    lines = []
    for row in (top / "tests/highlight/reference/corpus.txt").read_text().splitlines():
        fields = row.split()
        if not fields or fields[0].startswith("#"):
            continue
        path = pathlib.Path(fields[1]) if fields[1].startswith("/") else top / fields[1]
        try:
            text = path.read_text(encoding="utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        picked = [l for l in text.splitlines() if 8 <= len(l.encode()) <= 120][:40:8]
        lines.extend(picked)
    return lines


def main():
    out.mkdir(parents=True, exist_ok=True)
    # The fuzzer's findings (found-*) stay.
    for old in out.iterdir():
        if not old.name.startswith("found-"):
            old.unlink()
    lines = corpus_lines()
    n = 0
    for name in GRAMMARS:
        path = top / "node_modules/tm-grammars/grammars" / f"{name}.json"
        if not path.exists():
            continue
        found = []
        patterns_of(json.loads(path.read_text()), found)
        chosen = [p for p in dict.fromkeys(found) if any(m in p for m in MARKS) and len(p.encode()) < 400][:24]
        for i, pattern in enumerate(chosen):
            partner = chosen[(i * 7 + 3) % len(chosen)]
            line = lines[(n * 31) % len(lines)] if lines else "x"
            data = b"\xff" + pattern.encode() + b"\0" + partner.encode() + b"\0" + line.encode() + b"\0"
            (out / f"{name}-{hashlib.sha1(data).hexdigest()[:12]}").write_bytes(data)
            n += 1
    print(f"{n} seeds in {os.path.relpath(out, top)}")


main()

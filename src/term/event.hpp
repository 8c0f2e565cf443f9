#pragma once
// What the terminal reports: keys, size changes, focus, mouse and paste.
// Kept free of std::expected so the decoder also builds with the fuzzing
// compiler, whose standard library headers lack it.
#include <cstdint>
#include <string>
#include <variant>

namespace term {

// The key itself, without modifiers. `Char` carries a Unicode scalar in `ch`;
// `F` carries the function key number (F1 is 1) in `number`.
enum class KeyName : std::uint8_t {
  Char,
  Enter,
  Tab,
  BackTab,  // Shift+Tab: always reported this way, with Shift set
  Backspace,
  Escape,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F,
};

struct Key {
  KeyName name = KeyName::Char;
  char32_t ch = 0;
  std::uint8_t number = 0;

  constexpr Key() = default;
  constexpr Key(KeyName n) : name(n) {}  // a named key reads as itself: `code == KeyName::Enter`
  static constexpr Key character(char32_t c) {
    Key k;
    k.ch = c;
    return k;
  }
  static constexpr Key function(std::uint8_t n) {
    Key k(KeyName::F);
    k.number = n;
    return k;
  }
  bool operator==(const Key&) const = default;
};

// A bit set. Lock keys (Caps Lock, Num Lock) are never reported, so a
// shortcut matches whatever their state.
enum class Modifiers : std::uint8_t {
  None = 0,
  Shift = 1,
  Alt = 2,
  Ctrl = 4,
  Super = 8,
  Hyper = 16,
  Meta = 32,
};
constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr Modifiers operator&(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr Modifiers& operator|=(Modifiers& a, Modifiers b) { return a = a | b; }
// True when every bit of `want` is in `mods`.
constexpr bool has(Modifiers mods, Modifiers want) { return (mods & want) == want; }

enum class KeyKind : std::uint8_t { Press, Repeat, Release };

// Conventions, whatever the terminal's encoding:
// - Ctrl+letter arrives as the lower-case letter with Ctrl; with Shift too it
//   is still the lower-case letter, with Ctrl|Shift.
// - Plain text arrives as its characters without modifiers (Shift+a is 'A').
// - Enter, Tab, Backspace and Escape are named keys, never control characters.
struct KeyEvent {
  Key code;
  Modifiers mods = Modifiers::None;
  KeyKind kind = KeyKind::Press;
  bool operator==(const KeyEvent&) const = default;
};

// The new size in cells, read when the terminal signalled a change.
struct Resize {
  int width = 0;
  int height = 0;
  bool operator==(const Resize&) const = default;
};

struct Focus {
  bool gained = false;
  bool operator==(const Focus&) const = default;
};

// Only decoded so that mouse reports never turn into typed text; the editor
// enables no mouse reporting. Cells are counted from 0.
struct Mouse {
  enum class Action : std::uint8_t { Press, Release, Drag, Move, ScrollUp, ScrollDown, ScrollLeft, ScrollRight };
  Action action = Action::Press;
  std::uint8_t button = 0;  // 0 left, 1 middle, 2 right (for Press, Release, Drag)
  Modifiers mods = Modifiers::None;
  int x = 0;
  int y = 0;
  bool operator==(const Mouse&) const = default;
};

// Bracketed paste: the bytes between the paste marks, as valid UTF-8.
struct Paste {
  std::string text;
  bool operator==(const Paste&) const = default;
};

using Event = std::variant<KeyEvent, Resize, Focus, Mouse, Paste>;

}  // namespace term

#pragma once
// A key press as the dispatcher sees it. The entry point converts the
// terminal layer's events into this, so app never depends on term.
#include <cstdint>

namespace app {

enum class Key : std::uint8_t {
  Character,  // carries `ch`
  Backspace,
  Enter,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Tab,
  BackTab,
  Delete,
  Insert,
  Function,  // carries `number` (F1 is 1)
  Null,
  Escape,
  Other,  // any rarer key the terminal reports; no binding uses it
};

struct KeyCode {
  Key key = Key::Null;
  char32_t ch = 0;
  std::uint8_t number = 0;

  constexpr KeyCode() = default;
  constexpr KeyCode(Key k) : key(k) {}  // NOLINT: a named key reads as itself
  static constexpr KeyCode character(char32_t c) {
    KeyCode code(Key::Character);
    code.ch = c;
    return code;
  }
  static constexpr KeyCode function(std::uint8_t n) {
    KeyCode code(Key::Function);
    code.number = n;
    return code;
  }
  bool operator==(const KeyCode&) const = default;
};

struct Modifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool operator==(const Modifiers&) const = default;
};

struct KeyPress {
  KeyCode code;
  Modifiers mods;
  bool operator==(const KeyPress&) const = default;
};

}  // namespace app

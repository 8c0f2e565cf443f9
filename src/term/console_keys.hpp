#pragma once
// Keys from a console that reports them as key records (Windows' console
// API) rather than as bytes: a key that produced no character is turned
// into the bytes an xterm sends for it, so the one decoder reports it
// exactly as on any other terminal. Pure, so it is tested on every platform.
#include <cstdint>
#include <string>

namespace term {

// Bits of a key record's control-key state, as the console defines them.
inline constexpr std::uint32_t CONSOLE_RIGHT_ALT = 0x0001;
inline constexpr std::uint32_t CONSOLE_LEFT_ALT = 0x0002;
inline constexpr std::uint32_t CONSOLE_RIGHT_CTRL = 0x0004;
inline constexpr std::uint32_t CONSOLE_LEFT_CTRL = 0x0008;
inline constexpr std::uint32_t CONSOLE_SHIFT = 0x0010;

// The bytes that stand for a key press given by its virtual-key code, the
// UTF-16 unit it produced (0 for none) and the control-key state: arrows,
// Home, End, Page Up/Down, Insert, Delete and F1 to F12 without a character,
// and Shift+Tab. Empty when the record's own character is what was typed,
// or when the key means nothing by itself (Shift, a lock key).
std::string console_key_sequence(std::uint16_t virtual_key, char16_t unit, std::uint32_t control_state);

}  // namespace term

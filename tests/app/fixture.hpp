/*
 * Reads whole files and builds KeyPress values for the tests. key wraps a named key and ch a
 * character; ctrl goes through ch with the CTRL preset, so ctrl(c) equals ch(c, CTRL).
 */
#pragma once
// A temporary folder built by each test, and short names for key presses.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "../support/temp_dir.hpp"
#include "app/key.hpp"

namespace app_test {
namespace fs = std::filesystem;

using test_support::ChangeDir;
using test_support::TempDir;

// Binary mode keeps line endings as stored; a file that can't be opened reads as an empty string.
inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline app::KeyPress key(app::Key k, app::Modifiers m = {}) { return {app::KeyCode(k), m}; }
inline app::KeyPress ch(char32_t c, app::Modifiers m = {}) { return {app::KeyCode::character(c), m}; }
inline constexpr app::Modifiers CTRL{.ctrl = true};
inline constexpr app::Modifiers SHIFT{.shift = true};
inline constexpr app::Modifiers ALT{.alt = true};
inline constexpr app::Modifiers CTRL_SHIFT{.ctrl = true, .shift = true};
inline app::KeyPress ctrl(char32_t c) { return ch(c, CTRL); }

}  // namespace app_test

#pragma once
// Shared fixtures for the buffer tests: a scratch folder and a tiny key
// script language, so behaviour tables read like what a user types.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "../support/temp_dir.hpp"
#include "buffer/buffer.hpp"
#include "text/utf8.hpp"

namespace buffer_test {

// A fresh folder removed with everything in it at the end of the test.
using TempDir = test_support::TempDir;

inline void write_file(const std::filesystem::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays a key script on `b`: characters are typed; <Name> is a key:
// Enter BS Del Left Right Up Down PgUp PgDn (page 20) Tab Home End DocEnd
// Undo Redo Save. Home and End act as the key dispatcher does.
inline void play(buffer::Buffer& b, std::string_view script) {
  std::size_t i = 0;
  while (i < script.size()) {
    if (script[i] != '<') {
      b.insert_char(text::next_scalar(script, i));
      continue;
    }
    const std::size_t close = script.find('>', i);
    const std::string_view key = script.substr(i + 1, close - i - 1);
    i = close + 1;
    if (key == "Enter") b.insert_newline();
    else if (key == "BS") b.backspace();
    else if (key == "Del") b.delete_forward();
    else if (key == "Left") b.move_cursor(0, -1);
    else if (key == "Right") b.move_cursor(0, 1);
    else if (key == "Up") b.move_cursor(-1, 0);
    else if (key == "Down") b.move_cursor(1, 0);
    else if (key == "PgUp") b.move_cursor(-20, 0);
    else if (key == "PgDn") b.move_cursor(20, 0);
    else if (key == "Tab") b.insert_text(buffer::INDENT_UNIT);
    else if (key == "Home") {
      const std::size_t indent = text::char_count(b.indent_of(b.cursor_row));
      b.cursor_col = b.cursor_col == indent ? 0 : indent;
    } else if (key == "End") b.cursor_col = b.line_len(b.cursor_row);
    else if (key == "DocEnd") b.move_to_document_end();
    else if (key == "Undo") b.undo();
    else if (key == "Redo") b.redo();
    else if (key == "Save") EXPECT_TRUE(b.save().has_value());
    else ADD_FAILURE() << "unknown key " << key;
  }
}

}  // namespace buffer_test

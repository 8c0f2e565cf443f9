#pragma once
// A scratch workspace folder for the desktop tests, removed at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../support/temp_dir.hpp"
#include "gui/state/document.hpp"

namespace gui::testing {

class Workspace {
 public:
  const std::filesystem::path& root() const { return dir_.path(); }
  // Relative paths are UTF-8 on every platform.
  std::filesystem::path operator/(std::string_view relative) const { return dir_ / relative; }

  // Writes `bytes` to the relative path, making its folders.
  std::filesystem::path write(std::string_view relative, std::string_view bytes) const {
    return dir_.write(relative, bytes);
  }
  std::string read(std::string_view relative) const {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  test_support::TempDir dir_;
};

// Replaces the document's text as the code field would, so that its
// modified flag knows.
inline void retype(Document& doc, std::string_view text) {
  doc.editor.model.attach(doc.text);
  doc.editor.model.select_all(doc.text);
  doc.editor.model.insert(doc.text, text);
}

}  // namespace gui::testing

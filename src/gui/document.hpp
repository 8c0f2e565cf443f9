#pragma once
// One open file of the desktop program.
#include <cstdint>
#include <filesystem>
#include <string>

#include "gui/editor_state.hpp"

namespace gui {

struct Document {
  std::uint64_t id = 0;  // unique for the run: dialogs hold this, not a tab index
  std::filesystem::path path;  // as given to open_file, never made absolute
  std::string text;            // edited in place; written back byte for byte
  std::string saved_text;      // as last read from or written to the file
  std::string extension_lower;
  EditorState editor;

  bool is_modified() const { return text != saved_text; }
  // The final component of the path, or "Sem título".
  std::string display_name() const;
};

}  // namespace gui

#pragma once
// One open file of the desktop program.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "buffer/file_stamp.hpp"
#include "gui/state/document_text.hpp"
#include "gui/state/editor_state.hpp"

namespace gui {

struct Document {
  std::uint64_t id = 0;  // unique for the run: dialogs hold this, not a tab index
  std::filesystem::path path;  // as given to open_file, never made absolute
  DocumentText text;           // edited in place; written back byte for byte
  std::string extension_lower;
  EditorState editor;
  // The file as it was when last read or written: a save over a file that
  // no longer matches it asks first.
  std::optional<buffer::FileStamp> disk_stamp;

  // Exact, but compares only what edits have touched. A text assigned
  // without `mark_saved` counts as modified.
  bool is_modified() const { return editor.model.is_modified(text); }
  // After the text was read, written out or its changes discarded.
  void mark_saved() { editor.model.mark_saved(text); }
  // The final component of the path, or "Sem título".
  std::string display_name() const;
};

}  // namespace gui

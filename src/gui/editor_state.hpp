#pragma once
// The code field's own state for one document: caret, selection, undo
// history and highlighting. Kept per document, so undo never reaches
// another document's text.
#include <cstddef>

namespace gui {

struct EditorState {
  std::size_t caret = 0;  // byte offset into the document's text
};

}  // namespace gui

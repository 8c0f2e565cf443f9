#pragma once
// The code field's own state for one document: caret, selection, undo
// history and highlighting. Kept per document, so undo never reaches
// another document's text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/state/edit_model.hpp"
#include "highlight/line_cache.hpp"

namespace gui {

// What the code view drew for a document in its last frame, for tests.
struct DrawnRun {
  std::size_t start = 0;  // byte offsets into the text
  std::size_t end = 0;
  highlight::SpanStyle style;
};
struct ViewTrace {
  bool record_runs = false;  // fill `runs` (off outside tests)
  std::vector<DrawnRun> runs;
  std::size_t first_line = 0;  // lines [first_line, last_line) were laid out
  std::size_t last_line = 0;
  std::size_t numbers_drawn = 0;
  float scroll_x = 0.0f;  // sideways scroll of the area
};

struct EditorState {
  EditModel model;
  highlight::LineCache colours;
  bool colours_bound = false;  // the cache has the document's grammar
  // Widest line seen, in characters: the sideways scroll extent. It grows
  // with edits and is not narrowed again, which would need a full rescan.
  std::size_t widest_columns = 0;
  std::vector<std::size_t> drawn;  // bytes shown of each line of the last frame, kept for its storage
  // Lines before this one have their colours' start states worked out
  // (see colour_ahead); edits bring it back to the line they changed.
  std::size_t coloured_ahead = 0;
  ViewTrace trace;
};

}  // namespace gui

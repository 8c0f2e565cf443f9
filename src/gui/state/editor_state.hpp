#pragma once
// The code field's own state for one document: caret, selection, undo
// history and highlighting. Kept per document, so undo never reaches
// another document's text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/state/edit_model.hpp"
#include "gui/state/text_units.hpp"
#include "highlight/line_cache.hpp"

namespace gui {

struct EditorState {
  EditModel model;
  highlight::LineCache colours{{}, highlight::LineCache::Mode::Cached, highlight::LineCache::frame_limits()};
  bool colours_bound = false;  // the cache has the document's grammar
  // Widest line seen: the sideways scroll extent. It grows with edits and
  // is not narrowed again, which would need a full rescan.
  Chars widest_columns{};
  std::vector<std::size_t> drawn;  // bytes shown of each line of the last frame, kept for its storage
  // Lines before this one have their colours' start states worked out
  // (see colour_ahead); edits bring it back to the line they changed.
  std::size_t coloured_ahead = 0;
  // Set when colour_ahead stopped before a line too long to tokenize whole
  // between frames: the colours past it are left to the frames that show them.
  bool ahead_stopped = false;
  // The first line of a view drawn without its text, its colours not yet
  // worked out that far (NONE: the view showed everything).
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
  std::size_t view_awaits = NONE;
};

}  // namespace gui

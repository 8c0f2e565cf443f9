#pragma once
// The editor view: gutter, highlighted text, find marks and the cursor of
// the active tab, scrolled so that the cursor stays in sight.
//
// Units: buffer columns (`cursor_col`) count characters; the view counts
// cells, since a tab is drawn as four cells and a wide character as two.
// `Buffer::scroll_col` is kept in cells: the first text cell shown. On
// lines without tabs or wide characters the two are the same number.
#include <cstddef>
#include <string_view>

#include "app/app.hpp"
#include "term/terminal.hpp"
#include "ui/highlight_cache.hpp"

namespace ui {

// Cells the view gives one character of a line: a tab four, a line
// terminator none, another control character or a direction or invisible
// mark (text::drawn_as_mark) one, drawn as U+FFFD; any other its terminal
// width.
int view_cell_width(char32_t c);

// The cell at which character `char_col` of `line` starts in the view.
std::size_t cell_column(std::string_view line, std::size_t char_col);

// Draws the active tab (there must be one) into `area`, which is not empty.
// Writes back the buffer's scroll position and the App's page_height.
void draw_editor_view(term::Frame& frame, term::Rect area, app::App& app, HighlightCache& cache);

}  // namespace ui

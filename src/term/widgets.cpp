/*
 * Turns rectangles, styled text, borders and list positions into calls on a CellGrid. draw_block
 * returns the rectangle left inside the frame, ready to be passed on as the area for the content.
 * draw_list gets its scroll position and row range from place_list, then draws each row with
 * draw_text_line. What lasts between frames is the caller's ListState, whose offset place_list
 * rewrites.
 */
#include "term/widgets.hpp"

#include <algorithm>

namespace term {

void fill(CellGrid& grid, Rect area, Style style) { grid.fill(area, U' ', style); }

void paint(CellGrid& grid, Rect area, Style style) { grid.paint(area, style); }

void blank(CellGrid& grid, Rect area) { grid.blank(area); }

int draw_text_line(CellGrid& grid, Rect area, std::span<const Span> spans) {
  TextLine line(grid, area);
  for (const Span& s : spans) line.put(s.text, s.style);
  return line.cells();
}

int draw_text_line(CellGrid& grid, Rect area, std::string_view text, Style style) {
  if (area.empty()) return 0;
  // put_text returns the column after the text: starting at 10 and returning 15 means 5 cells.
  return grid.put_text(area.x, area.y, area.x, area.right(), text, style) - area.x;
}

Rect draw_block(CellGrid& grid, Rect area, const Block& block) {
  if (area.empty()) return {area.x, area.y, 0, 0};
  const bool top = has(block.borders, Borders::Top), bottom = has(block.borders, Borders::Bottom);
  const bool left = has(block.borders, Borders::Left), right = has(block.borders, Borders::Right);
  // x1 and y1 are the last cells inside: with x 2 and right() 12, x1 is 11.
  const int x0 = area.x, y0 = area.y, x1 = area.right() - 1, y1 = area.bottom() - 1;
  const Style s = block.border_style;

  if (top) grid.fill({x0, y0, area.width, 1}, U'─', s);
  if (bottom) grid.fill({x0, y1, area.width, 1}, U'─', s);
  if (left) grid.fill({x0, y0, 1, area.height}, U'│', s);
  if (right) grid.fill({x1, y0, 1, area.height}, U'│', s);
  // Corners come after the sides, overwriting the cells where two lines cross.
  if (top && left) grid.fill({x0, y0, 1, 1}, U'┌', s);
  if (top && right) grid.fill({x1, y0, 1, 1}, U'┐', s);
  if (bottom && left) grid.fill({x0, y1, 1, 1}, U'└', s);
  if (bottom && right) grid.fill({x1, y1, 1, 1}, U'┘', s);

  Rect inner = area;
  if (left) inner.x += 1, inner.width -= 1;
  if (right) inner.width -= 1;
  if (top) inner.y += 1, inner.height -= 1;
  if (bottom) inner.height -= 1;

  if (!block.title.empty()) {
    const int tx = x0 + (left ? 1 : 0);
    const int tend = area.right() - (right ? 1 : 0);
    grid.put_text(tx, y0, tx, tend, block.title, block.title_style);
    // With a top border the title shares its row, which was already subtracted.
    if (!top) inner.y += 1, inner.height -= 1;
  }
  // A frame one cell wide with both sides would give 1 - 2 = -1.
  inner.width = std::max(inner.width, 0);
  inner.height = std::max(inner.height, 0);
  return inner;
}

// The selection is limited to the last item in the result only; state.selected keeps the caller's
// value.
ListPlacement place_list(Rect area, std::size_t items, ListState& state) {
  const std::size_t n = items;
  if (n == 0) {
    state.offset = 0;
    return {};
  }
  const std::size_t h = area.height > 0 ? static_cast<std::size_t>(area.height) : 0;
  std::size_t offset = std::min(state.offset, n - 1);
  std::optional<std::size_t> selected;
  if (state.selected) selected = std::min(*state.selected, n - 1);
  if (selected && h > 0) {
    // With 5 rows and offset 0, selecting item 7 gives offset 7 - 5 + 1 = 3, showing items 3 to 7.
    if (*selected < offset) offset = *selected;
    else if (*selected >= offset + h) offset = *selected - h + 1;
  }
  state.offset = offset;
  if (area.empty()) return {offset, 0, selected};
  // The offset is below n, so the subtraction cannot wrap: 10 items from offset 8 show 2.
  return {offset, std::min(h, n - offset), selected};
}

void draw_list(CellGrid& grid, Rect area, std::span<const Line> items, ListState& state, Style highlight) {
  const ListPlacement place = place_list(area, items.size(), state);
  for (std::size_t row = 0; row < place.shown; ++row) {
    const Rect line{area.x, area.y + static_cast<int>(row), area.width, 1};
    draw_text_line(grid, line, items[place.first + row]);
    // Painted after the text so the highlight covers it; an empty selection equals no row.
    if (place.selected == place.first + row) grid.paint(line, highlight);
  }
}

}  // namespace term

#pragma once
// Drawing operations on a cell grid: fills, text lines, bordered blocks and
// lists. Everything is clipped to the rectangle given and to the grid; an
// empty rectangle draws nothing. Styles are drawn as patches (see Style).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "term/grid.hpp"
#include "term/style.hpp"

namespace term {

// A run of text in one style.
struct Span {
  std::string text;
  Style style;
};
using Line = std::vector<Span>;

// Spaces drawn with `style` (an unset colour keeps the cell's).
void fill(CellGrid& grid, Rect area, Style style);
// `style` drawn over the cells, keeping their text.
void paint(CellGrid& grid, Rect area, Style style);
// Spaces with no colours and no attributes (the terminal's defaults).
void blank(CellGrid& grid, Rect area);

// Draws the spans side by side on the first row of `area` from its left
// edge, without wrapping: text past the right edge is cut. Wide characters
// take two cells; zero-width ones join the cell before them. Returns the
// number of cells drawn.
int draw_text_line(CellGrid& grid, Rect area, std::span<const Span> spans);
int draw_text_line(CellGrid& grid, Rect area, std::string_view text, Style style);

// draw_text_line one span at a time, for text not held in spans (drawn on
// every frame, where building spans would allocate).
class TextLine {
 public:
  TextLine(CellGrid& grid, Rect area) : grid_(grid), area_(area), x_(area.x) {}
  void put(std::string_view text, Style style) {
    if (area_.empty() || x_ >= area_.right()) return;
    x_ = grid_.put_text(x_, area_.y, area_.x, area_.right(), text, style);
  }
  // Cells drawn so far.
  int cells() const { return area_.empty() ? 0 : x_ - area_.x; }

 private:
  CellGrid& grid_;
  Rect area_;
  int x_;
};

enum class Borders : std::uint8_t { None = 0, Top = 1, Right = 2, Bottom = 4, Left = 8, All = 15 };
constexpr Borders operator|(Borders a, Borders b) {
  return static_cast<Borders>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(Borders set, Borders side) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(side)) != 0;
}

struct Block {
  Borders borders = Borders::None;
  Style border_style;
  std::string title;  // empty: no title
  Style title_style;
};

// Draws the chosen sides with the plain line set (┌ ┐ └ ┘ │ ─; a corner only
// where both of its sides are drawn) in `border_style`. The title goes on
// the top row, starting after the left border if there is one (so from the
// second cell of a full frame), cut before the right border; it is drawn
// with `title_style` over the border. Without a top border the title takes
// the first row of the inside. The inside is left as it was.
// Returns the inside: the area less its borders and title row.
Rect draw_block(CellGrid& grid, Rect area, const Block& block);

// Scroll state of a list, kept by the caller between frames.
struct ListState {
  std::optional<std::size_t> selected;
  std::size_t offset = 0;  // first item shown; corrected by each draw
};

// Draws one item per row from `state.offset`, each cut at the right edge.
// The selected item (shown as the last one when `selected` is past the
// end) gets `highlight` painted over its whole row. Scrolling moves only
// as far as needed to show it: the offset is first limited to the last
// item, then moved up to the selection if the selection is above it, or
// down so that the selection is on the bottom row if it is below the
// view. With no items the offset becomes 0.
void draw_list(CellGrid& grid, Rect area, std::span<const Line> items, ListState& state, Style highlight);

// Where draw_list puts `items` items, for callers that draw them without
// building Lines: items [first, first + shown) on the area's rows from the
// top, `selected` among them getting the highlight. Scrolls `state` as
// draw_list does.
struct ListPlacement {
  std::size_t first = 0;
  std::size_t shown = 0;
  std::optional<std::size_t> selected;
};
ListPlacement place_list(Rect area, std::size_t items, ListState& state);

}  // namespace term

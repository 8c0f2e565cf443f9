#pragma once
// The cell grid: what one frame of the terminal screen holds.
// All coordinates and sizes in this module are terminal cells.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "term/style.hpp"

namespace term {

struct Position {
  int x = 0;
  int y = 0;
  bool operator==(const Position&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr bool empty() const { return width <= 0 || height <= 0; }
  constexpr int right() const { return x + width; }    // first column past the rectangle
  constexpr int bottom() const { return y + height; }  // first row past the rectangle
  constexpr Rect intersection(Rect o) const {
    const int l = x > o.x ? x : o.x, t = y > o.y ? y : o.y;
    const int r = right() < o.right() ? right() : o.right();
    const int b = bottom() < o.bottom() ? bottom() : o.bottom();
    if (r <= l || b <= t) return {l, t, 0, 0};
    return {l, t, r - l, b - t};
  }
  bool operator==(const Rect&) const = default;
};

// One cell: a grapheme (a character plus any zero-width characters drawn
// onto it) and its style. A character two cells wide is stored in its first
// cell; the second is an empty continuation cell. Twelve bytes with no
// padding, so rows compare with memcmp.
class Cell {
 public:
  bool is_continuation() const { return (glyph_ & CONTINUATION) != 0; }
  bool is_cluster() const { return (glyph_ & CLUSTER) != 0; }
  // The character of a plain cell (not a cluster, not a continuation).
  char32_t scalar() const { return glyph_ & VALUE_MASK; }
  Style style() const {
    return {fg_, bg_, (glyph_ & BOLD) != 0, (glyph_ & ITALIC) != 0, (glyph_ & UNDERLINED) != 0};
  }
  // Same colours and attributes.
  bool same_style(const Cell& o) const {
    return ((glyph_ ^ o.glyph_) & ATTRIBUTES) == 0 && fg_ == o.fg_ && bg_ == o.bg_;
  }
  bool operator==(const Cell&) const = default;  // clusters: see CellGrid::same_cell

 private:
  friend class CellGrid;
  friend class RowWriter;
  static constexpr std::uint32_t VALUE_MASK = 0x1FFFFF;  // a scalar, or a cluster index
  static constexpr std::uint32_t CLUSTER = 1u << 21;
  static constexpr std::uint32_t CONTINUATION = 1u << 22;
  static constexpr std::uint32_t BOLD = 1u << 24;
  static constexpr std::uint32_t ITALIC = 1u << 25;
  static constexpr std::uint32_t UNDERLINED = 1u << 26;
  static constexpr std::uint32_t ATTRIBUTES = BOLD | ITALIC | UNDERLINED;

  std::uint32_t glyph_ = U' ';
  Color fg_;
  Color bg_;
};

class RowWriter;

class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  Rect area() const { return {0, 0, width_, height_}; }

  // New size; every cell becomes blank.
  void resize(int width, int height);
  // Every cell becomes blank: a space with no colours and no attributes.
  void reset();

  // Reading. Coordinates must lie inside the grid.
  const Cell& cell(int x, int y) const { return cells_[index(x, y)]; }
  // The grapheme as UTF-8; empty for the continuation of a wide character.
  std::string symbol(int x, int y) const;
  Style style(int x, int y) const { return cell(x, y).style(); }
  // The symbols of row y from column x on, `width` cells (all by default).
  std::string row_text(int y, int x = 0, int width = -1) const;
  // Equal grapheme and style; compares cluster text across grids.
  static bool same_cell(const CellGrid& a, const CellGrid& b, int x, int y);
  // False when no cell of row y holds a cluster, so the row compares bytewise.
  bool row_has_cluster(int y) const { return row_cluster_[static_cast<std::size_t>(y)] != 0; }
  const Cell* row(int y) const { return cells_.data() + index(0, y); }
  // False when no cell holds a cluster (nor did since the last reset).
  bool has_clusters() const { return !clusters_.empty(); }
  // Row y becomes row y of `from`, a grid of this size without clusters.
  void copy_row(const CellGrid& from, int y);

  // Writing; cells outside the grid are ignored.
  //
  // Draws UTF-8 `text` on row y from column x, never at or past column
  // `right`. A wide character that does not fit whole is not drawn, and
  // drawing stops at the first character that does not fit. Zero-width
  // characters attach to the previously drawn cell, which may lie to the
  // left of x but not left of `left`; with nothing to attach to they are
  // dropped. U+200D is drawn only inside emoji it joins (text::Joining).
  // Control characters, direction and invisible marks (text::drawn_as_mark)
  // and broken UTF-8 are drawn as U+FFFD so that no raw control byte, and
  // nothing that reorders or hides text, ever reaches the terminal. Returns
  // the column after the last cell drawn.
  int put_text(int x, int y, int left, int right, std::string_view text, Style style);
  // Sets cells to `c` (a character one cell wide) drawn with `style`.
  void fill(Rect r, char32_t c, Style style);
  // Draws `style` over the cells, keeping their graphemes.
  void paint(Rect r, Style style);
  // Blank cells: spaces with no colours and no attributes.
  void blank(Rect r);

  // The cells the grapheme at (x, y) takes on a terminal that joins no
  // emoji: its own, or more for emoji joined by U+200D; 0 for a continuation.
  int spread(int x, int y) const;

 private:
  friend class RowWriter;
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  Cell& at(int x, int y) { return cells_[index(x, y)]; }
  // Sets the cell at (x, y), x inside the grid, to a character of the given
  // width, repairing any wide character it cuts in half.
  void put_glyph(int x, int y, char32_t c, int width, Style style);
  void attach(int x, int y, char32_t mark);
  // Joins emoji `c` to the cell after a U+200D, where it may (text::Joining).
  void join(int x, int y, char32_t c);
  std::string_view cluster_text(const Cell& c) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::string> clusters_;  // graphemes of cells marked CLUSTER
  std::vector<std::uint8_t> row_cluster_;
};

// Writes the cells of one row from left to right, each replacing what the
// cell held rather than patching it: for a view that draws every cell of its
// rows, so that each cell is written once. Cells of the range that are not
// written keep what they had; finish with fill_rest.
class RowWriter {
 public:
  // Row y, columns [left, right) clipped to the grid. A wide character cut
  // by either edge loses its other half.
  RowWriter(CellGrid& grid, int y, int left, int right);

  // A style made ready for put: the cell it draws, less the character.
  struct Pen {
    std::uint32_t attributes;
    Color fg, bg;
  };
  static Pen pen(Style s) {
    return {(s.bold ? Cell::BOLD : 0u) | (s.italic ? Cell::ITALIC : 0u) | (s.underlined ? Cell::UNDERLINED : 0u), s.fg,
            s.bg};
  }

  // Puts `c` (not a control character), `width` 1 or 2 cells, drawn exactly
  // with `pen`. Returns false, writing nothing, when it does not fit.
  bool put(char32_t c, int width, const Pen& pen) {
    if (x_ + width > right_) return false;
    Cell* cell = row_ + x_;
    cell->glyph_ = static_cast<std::uint32_t>(c) | pen.attributes;
    cell->fg_ = pen.fg;
    cell->bg_ = pen.bg;
    if (width == 2) {
      cell[1].glyph_ = Cell::CONTINUATION | pen.attributes;
      cell[1].fg_ = pen.fg;
      cell[1].bg_ = pen.bg;
    }
    last_ = x_;
    x_ += width;
    return true;
  }
  bool put(char32_t c, int width, Style style) { return put(c, width, pen(style)); }
  // Puts the printable ASCII characters that begin `s`, up to its first
  // other byte or the right edge, drawn with `pen`. Returns how many.
  std::size_t put_ascii(std::string_view s, const Pen& pen) {
    const std::size_t room = std::min(s.size(), static_cast<std::size_t>(right_ - x_));
    Cell* cell = row_ + x_;
    std::size_t n = 0;
    for (; n < room; ++n) {
      const auto b = static_cast<unsigned char>(s[n]);
      if (b < 0x20 || b >= 0x7F) break;
      cell[n].glyph_ = b | pen.attributes;
      cell[n].fg_ = pen.fg;
      cell[n].bg_ = pen.bg;
    }
    if (n > 0) {
      x_ += static_cast<int>(n);
      last_ = x_ - 1;
    }
    return n;
  }
  // Puts the cells `from` (a grid of this size whose row holds no cluster)
  // has in the rest of the range.
  void copy(const CellGrid& from) {
    if (x_ >= right_) return;
    std::memcpy(row_ + x_, from.row(y_) + x_, static_cast<std::size_t>(right_ - x_) * sizeof(Cell));
    x_ = right_;
    last_ = right_ - 1;
  }
  // Joins a zero-width character to the cell put last, if any.
  void attach(char32_t mark);
  // Joins emoji `c` to the cell put last after a U+200D (text::Joining).
  void join(char32_t c);
  // Spaces drawn in `style` from the current column to the right edge.
  void fill_rest(Style style);

 private:
  CellGrid& grid_;
  Cell* row_ = nullptr;
  int y_;
  int x_ = 0;
  int right_ = 0;
  int last_ = -1;
};

}  // namespace term

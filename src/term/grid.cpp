#include "term/grid.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "text/utf8.hpp"
#include "text/visible.hpp"
#include "text/width.hpp"

namespace term {

// Rows are compared with memcmp: no padding, and equal cells are equal bytes.
static_assert(sizeof(Cell) == 12 && std::has_unique_object_representations_v<Color>);

namespace {

// Enough for a character with a few accents; more marks are dropped so that
// a hostile line cannot grow one cell without bound.
constexpr std::size_t MAX_CLUSTER_BYTES = 32;

std::uint32_t attributes_of(Style s) {
  std::uint32_t a = 0;
  if (s.bold) a |= 1u << 24;
  if (s.italic) a |= 1u << 25;
  if (s.underlined) a |= 1u << 26;
  return a;
}

}  // namespace

CellGrid::CellGrid(int width, int height) { resize(width, height); }

void CellGrid::resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Cell{});
  row_cluster_.assign(static_cast<std::size_t>(height_), 0);
  clusters_.clear();
}

void CellGrid::reset() {
  // A blank cell is not all zero bytes; copying rows of them is the fast fill.
  if (!cells_.empty()) {
    const auto w = static_cast<std::size_t>(width_);
    std::fill(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(w), Cell{});
    for (std::size_t i = w; i < cells_.size(); i += w) std::memcpy(&cells_[i], cells_.data(), w * sizeof(Cell));
  }
  std::fill(row_cluster_.begin(), row_cluster_.end(), 0);
  clusters_.clear();
}

void CellGrid::copy_row(const CellGrid& from, int y) {
  std::memcpy(&cells_[index(0, y)], from.row(y), static_cast<std::size_t>(width_) * sizeof(Cell));
  row_cluster_[static_cast<std::size_t>(y)] = 0;
}

std::string_view CellGrid::cluster_text(const Cell& c) const { return clusters_[c.glyph_ & Cell::VALUE_MASK]; }

std::string CellGrid::symbol(int x, int y) const {
  const Cell& c = cell(x, y);
  if (c.is_continuation()) return {};
  if (c.is_cluster()) return std::string(cluster_text(c));
  return text::to_utf8(c.scalar());
}

std::string CellGrid::row_text(int y, int x, int width) const {
  const int end = width < 0 ? width_ : std::min(width_, x + width);
  std::string out;
  for (int i = x; i < end; ++i) out += symbol(i, y);
  return out;
}

bool CellGrid::same_cell(const CellGrid& a, const CellGrid& b, int x, int y) {
  const Cell& ca = a.cell(x, y);
  const Cell& cb = b.cell(x, y);
  if (!ca.is_cluster() || !cb.is_cluster()) return ca == cb;
  return ca.fg_ == cb.fg_ && ca.bg_ == cb.bg_ && (ca.glyph_ & ~Cell::VALUE_MASK) == (cb.glyph_ & ~Cell::VALUE_MASK) &&
         a.cluster_text(ca) == b.cluster_text(cb);
}

void CellGrid::put_glyph(int x, int y, char32_t c, int width, Style style) {
  // Never leave half of a wide character behind: its other half turns into
  // a space (keeping its colours), as a terminal would show it.
  Cell& target = at(x, y);
  if (target.is_continuation() && x > 0) {
    Cell& lead = at(x - 1, y);
    lead.glyph_ = (lead.glyph_ & Cell::ATTRIBUTES) | U' ';
  }
  const int end = x + width;  // first column after the new glyph
  if (end < width_ && at(end, y).is_continuation()) {
    Cell& tail = at(end, y);
    tail.glyph_ = (tail.glyph_ & Cell::ATTRIBUTES) | U' ';
  }

  // The patch worked on the raw fields: attributes add up, set colours replace.
  const std::uint32_t attributes = (target.glyph_ & Cell::ATTRIBUTES) | attributes_of(style);
  const Color fg = style.fg.is_set() ? style.fg : target.fg_;
  const Color bg = style.bg.is_set() ? style.bg : target.bg_;
  target.glyph_ = static_cast<std::uint32_t>(c) | attributes;
  target.fg_ = fg;
  target.bg_ = bg;
  if (width == 2) {
    Cell& cont = at(x + 1, y);
    cont.glyph_ = Cell::CONTINUATION | attributes;
    cont.fg_ = fg;
    cont.bg_ = bg;
  }
}

void CellGrid::attach(int x, int y, char32_t mark) {
  Cell& c = at(x, y);
  if (c.is_cluster()) {
    std::string& text = clusters_[c.glyph_ & Cell::VALUE_MASK];
    if (text.size() + 4 <= MAX_CLUSTER_BYTES) text::append_utf8(text, mark);
    return;
  }
  std::string text = text::to_utf8(c.scalar());
  text::append_utf8(text, mark);
  c.glyph_ = (c.glyph_ & ~Cell::VALUE_MASK) | Cell::CLUSTER | static_cast<std::uint32_t>(clusters_.size());
  clusters_.push_back(std::move(text));
  row_cluster_[static_cast<std::size_t>(y)] = 1;
}

int CellGrid::spread(int x, int y) const {
  const Cell& c = cell(x, y);
  if (c.is_continuation()) return 0;
  if (!c.is_cluster()) return x + 1 < width_ && cell(x + 1, y).is_continuation() ? 2 : 1;
  int cells = 0;
  for (const char32_t s : text::scalars(cluster_text(c))) cells += text::char_width(s);
  return std::max(cells, 1);
}

void CellGrid::join(int x, int y, char32_t c) {
  // Both or neither: a cell ending in a joiner would have tmux join to it
  // whatever the frame writes next.
  const Cell& cell = at(x, y);
  const std::size_t size = cell.is_cluster() ? cluster_text(cell).size() : text::to_utf8(cell.scalar()).size();
  if (size + 3 + text::to_utf8(c).size() > MAX_CLUSTER_BYTES) return;
  // A terminal that joins no emoji draws each in cells of its own: they
  // must all fit on the row, or it would wrap.
  if (x + spread(x, y) + text::char_width(c) > width_) return;
  attach(x, y, text::ZERO_WIDTH_JOINER);
  attach(x, y, c);
}

int CellGrid::put_text(int x, int y, int left, int right, std::string_view text, Style style) {
  if (y < 0 || y >= height_) return x;
  right = std::min(right, width_);
  left = std::max(left, 0);
  int last = -1;  // the cell that zero-width characters join
  if (x - 1 >= left && x - 1 < width_) {
    last = x - 1;
    if (at(last, y).is_continuation() && last > left) --last;
    if (at(last, y).is_continuation()) last = -1;
  }
  text::Joining joining;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    if (b >= 0x20 && b < 0x7F) {  // the common case, without decoding
      c = b;
      ++i;
    } else {
      c = text::next_scalar(text, i);
      if (text::drawn_as_mark(c)) c = text::REPLACEMENT_CHARACTER;
    }
    const int w = c < 0x7F ? 1 : text::char_width(c);
    switch (joining.place(c, w)) {
      case text::Joining::Place::cell:
        break;
      case text::Joining::Place::mark:
        if (last >= 0) attach(last, y, c);
        continue;
      case text::Joining::Place::joined:
        if (last >= 0) join(last, y, c);
        continue;
      case text::Joining::Place::hidden:
        continue;
    }
    if (x + w > right) break;
    if (x >= left) {
      put_glyph(x, y, c, w, style);
      last = x;
    }
    x += w;
  }
  return x;
}

void CellGrid::fill(Rect r, char32_t c, Style style) {
  r = r.intersection(area());
  if (r.empty()) return;
  for (int y = r.y; y < r.bottom(); ++y) {
    // Only the rectangle's edges can cut a wide character in half; inside
    // it every cell is overwritten anyway. Done as put_glyph would, once.
    if (at(r.x, y).is_continuation() && r.x > 0) {
      Cell& lead = at(r.x - 1, y);
      lead.glyph_ = (lead.glyph_ & Cell::ATTRIBUTES) | U' ';
    }
    if (r.right() < width_ && at(r.right(), y).is_continuation()) {
      Cell& tail = at(r.right(), y);
      tail.glyph_ = (tail.glyph_ & Cell::ATTRIBUTES) | U' ';
    }
    // The patch written out per cell: attributes add up, set colours
    // replace. The colour tests do not change along the loop.
    Cell* cell = &at(r.x, y);
    Cell* const end = cell + r.width;
    const std::uint32_t glyph = static_cast<std::uint32_t>(c) | attributes_of(style);
    const bool set_fg = style.fg.is_set(), set_bg = style.bg.is_set();
    for (; cell != end; ++cell) {
      cell->glyph_ = glyph | (cell->glyph_ & Cell::ATTRIBUTES);
      if (set_fg) cell->fg_ = style.fg;
      if (set_bg) cell->bg_ = style.bg;
    }
  }
}

void CellGrid::paint(Rect r, Style style) {
  r = r.intersection(area());
  for (int y = r.y; y < r.bottom(); ++y) {
    // As fill, keeping the graphemes: attributes add up, set colours replace.
    const std::uint32_t attributes = attributes_of(style);
    for (int x = r.x; x < r.right(); ++x) {
      Cell& c = at(x, y);
      c.glyph_ |= attributes;
      if (style.fg.is_set()) c.fg_ = style.fg;
      if (style.bg.is_set()) c.bg_ = style.bg;
    }
  }
}

void CellGrid::blank(Rect r) {
  r = r.intersection(area());
  for (int y = r.y; y < r.bottom(); ++y) {
    // Wide characters cut by the rectangle's edges lose their other half.
    if (r.x > 0 && at(r.x, y).is_continuation()) at(r.x - 1, y).glyph_ = U' ' | (at(r.x - 1, y).glyph_ & Cell::ATTRIBUTES);
    if (r.right() < width_ && at(r.right(), y).is_continuation())
      at(r.right(), y).glyph_ = U' ' | (at(r.right(), y).glyph_ & Cell::ATTRIBUTES);
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(index(r.x, y)),
              cells_.begin() + static_cast<std::ptrdiff_t>(index(r.x, y) + static_cast<std::size_t>(r.width)), Cell{});
  }
}

RowWriter::RowWriter(CellGrid& grid, int y, int left, int right) : grid_(grid), y_(y) {
  if (y < 0 || y >= grid.height_) return;  // nothing fits
  left = std::max(left, 0);
  right = std::min(right, grid.width_);
  if (left >= right) return;
  row_ = &grid.at(0, y);
  x_ = left;
  right_ = right;
  if (left > 0 && row_[left].is_continuation()) row_[left - 1].glyph_ = U' ' | (row_[left - 1].glyph_ & Cell::ATTRIBUTES);
  if (right < grid.width_ && row_[right].is_continuation())
    row_[right].glyph_ = U' ' | (row_[right].glyph_ & Cell::ATTRIBUTES);
}

void RowWriter::attach(char32_t mark) {
  if (last_ >= 0) grid_.attach(last_, y_, mark);
}

void RowWriter::join(char32_t c) {
  if (last_ >= 0) grid_.join(last_, y_, c);
}

void RowWriter::fill_rest(Style style) {
  if (x_ >= right_) return;
  const Pen p = pen(style);
  Cell blank;
  blank.glyph_ = U' ' | p.attributes;
  blank.fg_ = p.fg;
  blank.bg_ = p.bg;
  std::fill(row_ + x_, row_ + right_, blank);
  x_ = right_;
}

}  // namespace term

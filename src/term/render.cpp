#include "term/render.hpp"

#include <algorithm>
#include <cstring>

#include "text/utf8.hpp"

namespace term {
namespace {

void append_number(std::string& out, unsigned n) {
  char buf[10];
  int len = 0;
  do {
    buf[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (len > 0) out.push_back(buf[--len]);
}

// SGR parameters for one colour: `base` is 38 (foreground) or 48 (background).
void append_color(std::string& out, Color c, unsigned base) {
  switch (c.kind()) {
    case Color::Kind::Unset:
      append_number(out, base + 1);  // 39 / 49: the terminal's default
      break;
    case Color::Kind::White:
      append_number(out, base == 38 ? 97 : 107);
      break;
    case Color::Kind::Rgb:
      append_number(out, base);
      out += ";2;";
      append_number(out, c.r());
      out.push_back(';');
      append_number(out, c.g());
      out.push_back(';');
      append_number(out, c.b());
      break;
  }
}

}  // namespace

void Renderer::forget(bool cursor_visible) {
  pen_known_ = false;
  cur_x_ = cur_y_ = -1;
  cursor_visible_ = cursor_visible;
}

void Renderer::move_to(int x, int y, std::string& out) {
  if (cur_y_ == y && cur_x_ == x) return;
  if (cur_y_ == y && cur_x_ >= 0) {
    // Along the row a relative move is shorter than an absolute one.
    const int n = x > cur_x_ ? x - cur_x_ : cur_x_ - x;
    out += "\x1b[";
    if (n > 1) append_number(out, static_cast<unsigned>(n));
    out.push_back(x > cur_x_ ? 'C' : 'D');
  } else {
    out += "\x1b[";
    if (x != 0 || y != 0) {
      append_number(out, static_cast<unsigned>(y + 1));
      out.push_back(';');
      append_number(out, static_cast<unsigned>(x + 1));
    }
    out.push_back('H');
  }
  cur_x_ = x;
  cur_y_ = y;
}

void Renderer::set_pen(Style s, std::string& out) {
  if (pen_known_ && pen_ == s) return;
  out += "\x1b[";
  bool first = true;
  auto sep = [&] {
    if (!first) out.push_back(';');
    first = false;
  };
  const Style from = pen_known_ ? pen_ : Style{};
  if (!pen_known_) {
    out.push_back('0');
    first = false;
  }
  if (s.bold != from.bold) sep(), out += s.bold ? "1" : "22";
  if (s.italic != from.italic) sep(), out += s.italic ? "3" : "23";
  if (s.underlined != from.underlined) sep(), out += s.underlined ? "4" : "24";
  if (s.fg != from.fg) sep(), append_color(out, s.fg, 38);
  if (s.bg != from.bg) sep(), append_color(out, s.bg, 48);
  out.push_back('m');
  pen_ = s;
  pen_known_ = true;
}

void Renderer::put_cell(const CellGrid& back, const Cell* row, int x, int y, std::string& out) {
  const int w = back.width();
  const Cell& c = row[x];
  move_to(x, y, out);
  if (!pen_known_ || !c.same_style(pen_cell_)) {
    set_pen(c.style(), out);
    pen_cell_ = c;
  }
  const bool wide = x + 1 < w && row[x + 1].is_continuation();
  if (c.is_cluster()) {
    out += back.symbol(x, y);
  } else {
    const char32_t ch = c.scalar();
    if (ch < 0x80) out.push_back(static_cast<char>(ch));
    else text::append_utf8(out, ch);
  }
  cur_x_ += wide ? 2 : 1;
  // After a wide character or a cluster the terminal may disagree with
  // us about widths, and after the last column it waits to wrap: in
  // either case the next cell is placed absolutely.
  if (wide || c.is_cluster() || cur_x_ >= w) cur_x_ = -1;
}

int Renderer::shift_row_left(const CellGrid& back, const Cell* front_row, const Cell* row, int y, std::string& out) {
  // A view scrolled sideways by a few cells shows the same cells moved left
  // up to the screen's right edge: the terminal moves them itself (delete
  // characters), and only the cells that come in on the right are sent.
  constexpr int MAX_SHIFT = 8;
  constexpr int MIN_KEPT = 16;  // below this, rewriting the cells is as cheap
  const int w = back.width();
  int d = 0;
  while (d < w && row[d] == front_row[d]) ++d;
  if (d >= w || front_row[d].is_continuation()) return 0;  // a wide character would be cut
  for (int k = 1; k <= MAX_SHIFT; ++k) {
    const int kept = w - d - k;
    if (kept < MIN_KEPT) return 0;
    if (front_row[d + k].is_continuation() || row[w - k].is_continuation()) continue;
    if (std::memcmp(row + d, front_row + d + k, static_cast<std::size_t>(kept) * sizeof(Cell)) != 0) continue;
    move_to(d, y, out);
    out += "\x1b[";
    if (k > 1) append_number(out, static_cast<unsigned>(k));
    out.push_back('P');
    // The cells coming in on the right are blank in the terminal's idea of
    // the pen, whatever it is: each is written.
    for (int x = w - k; x < w; ++x)
      if (!row[x].is_continuation()) put_cell(back, row, x, y, out);
    return w - d;
  }
  return 0;
}

namespace {

// Whether cells [from, to) of two rows are equal byte for byte.
bool same_cells(const Cell* a, const Cell* b, int from, int to) {
  return from >= to || std::memcmp(a + from, b + from, static_cast<std::size_t>(to - from) * sizeof(Cell)) == 0;
}

// Whether the rows are equal outside the spans (apart, in any order; a few).
bool same_outside(const Cell* a, const Cell* b, int w, std::span<const SameSpan> spans) {
  SameSpan sorted[4];
  std::size_t n = 0;
  if (spans.size() <= std::size(sorted)) {
    for (const SameSpan& s : spans) {
      const int from = std::clamp(s.x, 0, w), to = std::clamp(s.x + std::max(s.width, 0), from, w);
      if (to <= from) continue;
      std::size_t i = n++;  // kept in order of x as they come
      for (; i > 0 && sorted[i - 1].x > from; --i) sorted[i] = sorted[i - 1];
      sorted[i] = {from, to - from};
    }
  }
  int at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!same_cells(a, b, at, std::max(at, sorted[i].x))) return false;
    at = std::max(at, sorted[i].x + sorted[i].width);
  }
  return same_cells(a, b, at, w);
}

}  // namespace

int Renderer::encode_cells(const CellGrid& front, const CellGrid& back, bool everything, std::string& out,
                           SameSpans same, std::vector<int>* changed) {
  const int w = back.width(), h = back.height();
  int written = 0;
  for (int y = 0; y < h; ++y) {
    const bool bytewise = !front.row_has_cluster(y) && !back.row_has_cluster(y);
    const Cell* row = back.row(y);
    const Cell* front_row = front.row(y);
    if (!everything && bytewise) {
      // Cells known alike (taken from the screen) are not read again.
      std::span<const SameSpan> spans;
      const std::size_t first = static_cast<std::size_t>(y) * same.per_row;
      if (same.per_row > 0 && first + same.per_row <= same.spans.size()) spans = same.spans.subspan(first, same.per_row);
      if (same_outside(front_row, row, w, spans)) continue;
    }
    if (changed) changed->push_back(y);
    if (!everything && bytewise) {
      if (const int shifted = shift_row_left(back, front_row, row, y, out)) {
        written += shifted;
        continue;
      }
    }
    // Cells before this one are written whatever they hold: a terminal that
    // joins no emoji drew the last joined ones over them.
    int overdrawn_to = 0;
    for (int x = 0; x < w; ++x) {
      const Cell& c = row[x];
      // A continuation is written together with the wide character before it.
      if (c.is_continuation()) continue;
      if (!everything && x >= overdrawn_to &&
          (bytewise ? c == front_row[x] : CellGrid::same_cell(front, back, x, y))) {
        continue;
      }
      put_cell(back, row, x, y, out);
      ++written;
      if (c.is_cluster()) overdrawn_to = std::max(overdrawn_to, x + back.spread(x, y));
    }
  }
  return written;
}

void Renderer::encode_cursor(std::optional<Position> at, std::string& out, int width, int height) {
  if (at && width > 0 && height > 0) {
    // The terminal keeps the cursor on the screen; so do we, to know where it is.
    const int x = at->x < 0 ? 0 : (at->x >= width ? width - 1 : at->x);
    const int y = at->y < 0 ? 0 : (at->y >= height ? height - 1 : at->y);
    move_to(x, y, out);
    if (!cursor_visible_) out += "\x1b[?25h";
    cursor_visible_ = true;
  } else {
    if (cursor_visible_) out += "\x1b[?25l";
    cursor_visible_ = false;
  }
}

}  // namespace term

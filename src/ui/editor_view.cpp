#include "ui/editor_view.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/case.hpp"
#include "text/utf8.hpp"
#include "text/visible.hpp"
#include "text/width.hpp"
#include "ui/key_mix.hpp"
#include "ui/palette.hpp"
#include "term/widgets.hpp"

namespace ui {
namespace {

term::Style style_of(const highlight::SpanStyle& s) {
  // The span's background is not drawn: the theme background shows through.
  return term::Style{}
      .with_fg(palette::from_rgba(s.foreground))
      .with_bold((s.font & highlight::FONT_BOLD) != 0)
      .with_italic((s.font & highlight::FONT_ITALIC) != 0)
      .with_underlined((s.font & highlight::FONT_UNDERLINE) != 0);
}

// Left-most, non-overlapping matches of `needle` (a query folded for
// search) in the line folded the same way, as character ranges of the line.
std::vector<std::pair<std::size_t, std::size_t>> find_marks(std::string_view line, const std::u32string& needle) {
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  thread_local text::SearchText hay;
  text::fold_for_search(line, hay);
  const std::size_t m = needle.size();
  std::size_t p = 0;
  while (m > 0 && p + m <= hay.chars.size()) {
    if (hay.chars.compare(p, m, needle) == 0) {
      // A match may start or end inside the lower case of one character
      // (the "i" of "İ"): that whole character is marked.
      marks.emplace_back(hay.columns[p], hay.columns[p + m - 1] + 1);
      p += m;
    } else {
      ++p;
    }
  }
  return marks;
}

using Marks = std::vector<std::pair<std::size_t, std::size_t>>;

// Draws one line's characters from cell `scroll` of the line on, straight
// into the row, each in its run's style over `plain`, or with the find
// match style where `marks` covers it. A tab is four spaces; a wide
// character cut by the left edge shows as a space; drawing stops at the
// first character that does not fit; zero-width characters join the cell
// before them when it is shown.
class LineDrawer {
 public:
  LineDrawer(term::RowWriter& out, const Marks& marks, std::size_t scroll, term::Style plain, term::Style match)
      : out_(out), marks_(marks), mark_(marks.begin()), scroll_(scroll), plain_(plain), match_(match) {}

  // The style of the characters that follow (before the theme's background
  // is put under it).
  void use(const term::Style& style) {
    shown_ = term::RowWriter::pen(term::patch(plain_, style));
    marked_ = term::RowWriter::pen(term::patch(plain_, term::patch(style, match_)));
  }

  // The characters of line[from, to).
  void chars(std::string_view line, std::size_t from, std::size_t to) {
    const term::RowWriter::Pen shown = shown_;
    const term::RowWriter::Pen marked = marked_;
    std::size_t i = from;
    while (i < to && !full_) {
      if (x_ < scroll_) {
        // Printable ASCII left of the view: a cell a character, nothing drawn.
        const std::size_t n = text::printable_ascii_run(line.substr(0, std::min(to, i + (scroll_ - x_))), i);
        if (n > 0) {
          i += n, chars_ += n, cells_ += n, x_ += n;
          last_shown_ = false;
          joining_ = {};
          continue;
        }
      }
      if (x_ >= scroll_ && mark_ == marks_.end()) {
        // Shown, unmarked ASCII text goes in whole stretches.
        const std::size_t n = out_.put_ascii(line.substr(i, to - i), shown);
        if (n > 0) {
          i += n, chars_ += n, cells_ += n, x_ += n;
          last_shown_ = true;
          joining_ = {};
          continue;
        }
      }
      char32_t c;
      const auto b = static_cast<unsigned char>(line[i]);
      if (b >= 0x20 && b < 0x7F) {  // the common case, without decoding
        c = b;
        ++i;
      } else {
        c = text::next_scalar(line, i);
      }
      const std::size_t index = chars_++;
      const int w = c < 0x7F && c >= 0x20 ? 1 : view_cell_width(c);
      const text::Joining::Place place = joining_.place(c, w);
      if (c == U'\r' || c == U'\n') continue;
      ++cells_;
      const term::RowWriter::Pen& s = is_marked(index) ? marked : shown;
      if (c == U'\t') {
        for (int k = 0; k < 4 && !full_; ++k) cell(U' ', 1, s);
        continue;
      }
      switch (place) {
        case text::Joining::Place::cell:
          cell(text::drawn_as_mark(c) ? text::REPLACEMENT_CHARACTER : c, w, s);
          break;
        case text::Joining::Place::mark:
          if (last_shown_) out_.attach(c);
          break;
        case text::Joining::Place::joined:
          if (last_shown_) out_.join(c);
          break;
        case text::Joining::Place::hidden:
          break;
      }
    }
  }

  // Characters seen that take a place in the view (all but line terminators).
  std::size_t cells() const { return cells_; }

 private:
  bool is_marked(std::size_t index) {
    // Marks and characters both run in character order.
    while (mark_ != marks_.end() && mark_->second <= index) ++mark_;
    return mark_ != marks_.end() && index >= mark_->first;
  }

  void cell(char32_t c, int w, const term::RowWriter::Pen& s) {
    const auto width = static_cast<std::size_t>(w);
    if (x_ >= scroll_) {
      full_ = !out_.put(c, w, s);
      last_shown_ = !full_;
    } else if (x_ + width > scroll_) {
      // A wide character cut by the left edge: its visible half is blank.
      full_ = !out_.put(U' ', 1, s);
      last_shown_ = false;
    }
    x_ += width;
  }

  term::RowWriter& out_;
  const Marks& marks_;
  Marks::const_iterator mark_;
  std::size_t scroll_;
  term::Style plain_, match_;
  term::RowWriter::Pen shown_{}, marked_{};
  text::Joining joining_;
  std::size_t x_ = 0;      // cell of the line the next character starts at
  std::size_t chars_ = 0;  // buffer column of the next character
  std::size_t cells_ = 0;
  bool last_shown_ = false;  // whether a zero-width character has a cell to join
  bool full_ = false;
};

void draw_line(term::RowWriter& out, std::string_view line, const LineRuns& runs, const Marks& marks,
               std::size_t scroll, term::Style plain, term::Style match) {
  LineDrawer drawer(out, marks, scroll, plain, match);
  if (runs) {
    std::size_t pos = 0;
    const highlight::SpanStyle* in_use = nullptr;  // neighbouring runs often share a style
    for (const highlight::StyledRun& run : *runs) {
      // Runs also cover the "\n" the tokenizer was given, past the line's end.
      const std::size_t to = std::min(run.end, line.size());
      if (to <= pos) continue;
      if (in_use == nullptr || !(run.style == *in_use)) {
        drawer.use(style_of(run.style));
        in_use = &run.style;
      }
      drawer.chars(line, std::max(run.start, pos), to);
      pos = to;
    }
  }
  // Nothing was drawn when no run covered a character: the line shows plain.
  if (drawer.cells() == 0 && !line.empty()) {
    LineDrawer plain_drawer(out, marks, scroll, plain, match);
    plain_drawer.use({});
    plain_drawer.chars(line, 0, line.size());
  }
}

// Writes the right-aligned `number` and a space into `gutter` cells.
void draw_number(term::RowWriter& out, std::size_t number, std::size_t gutter, term::Style gutter_style) {
  const term::RowWriter::Pen style = term::RowWriter::pen(gutter_style);
  char digits_text[24];
  std::size_t len = 0;
  do {
    digits_text[len++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  for (std::size_t pad = len + 1; pad < gutter; ++pad) out.put(U' ', 1, style);
  while (len > 0) out.put(static_cast<char32_t>(digits_text[--len]), 1, style);
  out.put(U' ', 1, style);
}

std::size_t digits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

// Moves `scroll` just enough for [pos, pos + extent) to lie in
// [scroll, scroll + size), keeping `pos` itself in view when both cannot.
void follow(std::size_t& scroll, std::size_t pos, std::size_t size, std::size_t extent = 1) {
  if (pos < scroll) scroll = pos;
  else if (pos + extent > scroll + size) scroll = std::min(pos, pos + extent - size);
}

// Cells of the character at `char_col`, 1 past the end of the line, so that
// a wide character under the cursor scrolls into view whole.
std::size_t cursor_extent(std::string_view line, std::size_t char_col) {
  const std::size_t ascii = text::printable_ascii_run(line);
  if (char_col < ascii) return 1;
  std::size_t chars = ascii;
  text::Joining joining;
  for (char32_t c : text::scalars(line.substr(ascii))) {
    const int cells = joining.cells(c, view_cell_width(c));
    if (chars++ == char_col) return static_cast<std::size_t>(std::max(cells, 1));
  }
  return 1;
}

// Whether every cell of `line` in the view lies before cell `limit`.
bool ends_within(std::string_view line, std::size_t limit) {
  std::size_t cells = text::printable_ascii_run(line);
  if (cells > limit) return false;
  text::Joining joining;
  for (char32_t c : text::scalars(line.substr(cells)))
    if ((cells += static_cast<std::size_t>(joining.cells(c, view_cell_width(c)))) > limit) return false;
  return true;
}

// The bytes of `line` whose colours the view needs: those of the
// characters before cell `limit` (plus one and any zero-width characters
// joined to it); 0 when the line ends before cell `from`.
std::size_t drawn_bytes(std::string_view line, std::size_t from, std::size_t limit) {
  // Printable ASCII is a cell a byte: the walk below starts after it.
  std::size_t i = std::min(text::printable_ascii_run(line), limit + 1);
  std::size_t cells = i;
  text::Joining joining;
  while (i < line.size()) {
    const std::size_t at = i;
    const char32_t c = text::next_scalar(line, i);
    const auto w = static_cast<std::size_t>(joining.cells(c, view_cell_width(c)));
    if (cells > limit && w > 0) return at;
    cells += w;
  }
  return cells > from || from == 0 ? line.size() : 0;
}

// Everything a text row is drawn from besides the view's own settings.
std::uint64_t row_key(std::uint64_t view_key, std::size_t row, std::string_view line, const LineRuns& runs) {
  std::uint64_t h = mix(mix(view_key, row + 1), std::hash<std::string_view>{}(line));
  if (!runs) return mix(h, 1);
  h = mix(h, 2 + runs->size());
  for (const highlight::StyledRun& run : *runs) {
    const highlight::Rgba fg = run.style.foreground;
    h = mix(mix(h, run.start | (static_cast<std::uint64_t>(run.end) << 32)),
            fg.r | (fg.g << 8) | (fg.b << 16) | (static_cast<std::uint64_t>(run.style.font) << 24));
  }
  return h;
}

}  // namespace

int view_cell_width(char32_t c) {
  if (c == U'\t') return 4;
  if (c == U'\r' || c == U'\n') return 0;
  if (text::drawn_as_mark(c)) return 1;
  return text::char_width(c);
}

std::size_t cell_column(std::string_view line, std::size_t char_col) {
  const std::size_t ascii = text::printable_ascii_run(line);
  if (char_col <= ascii) return char_col;
  std::size_t cells = ascii, chars = ascii;
  text::Joining joining;
  for (char32_t c : text::scalars(line.substr(ascii))) {
    if (chars++ == char_col) break;
    cells += static_cast<std::size_t>(joining.cells(c, view_cell_width(c)));
  }
  return cells;
}

void draw_editor_view(term::Frame& frame, term::Rect area, app::App& app, HighlightCache& cache) {
  term::CellGrid& grid = frame.grid();
  buffer::Buffer& b = app.tabs[app.active];
  const auto W = static_cast<std::size_t>(area.width);
  const auto H = static_cast<std::size_t>(area.height);
  const std::size_t n = b.line_count();

  const std::size_t gutter = std::min(digits(n) + 2, W);
  const std::size_t text_width = W - gutter;
  const std::size_t scroll_width = std::max<std::size_t>(text_width, 1);

  const std::size_t cursor_row = std::min(b.cursor_row, n - 1);
  follow(b.scroll_row, cursor_row, H);
  const std::size_t cursor_cell = cell_column(b.line(cursor_row), b.cursor_col);
  follow(b.scroll_col, cursor_cell, scroll_width, cursor_extent(b.line(cursor_row), b.cursor_col));
  app.page_height = H;

  std::u32string needle;
  if (const app::Popup::Find* find = app.popup.as_find(); find && !find->query.empty()) {
    text::SearchText folded;
    text::fold_for_search(find->query, folded);
    needle = std::move(folded.chars);
  }

  const term::Style plain = term::Style{}.with_fg(palette::theme_foreground()).with_bg(palette::theme_background());
  // Gutter style over the plain one is the gutter style itself.
  const term::Style gutter_style = term::Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::GUTTER_BG);
  const term::Style match = term::Style{}.with_fg(palette::MATCH_TEXT).with_bg(palette::MATCH_BG);

  const std::size_t first = std::min(b.scroll_row, n);
  const std::size_t last = std::min(b.scroll_row + H, n);
  // Colours are needed only as far as the view reaches into each line.
  std::vector<std::size_t> drawn(last - first);
  for (std::size_t r = first; r < last; ++r) drawn[r - first] = drawn_bytes(b.line(r), b.scroll_col, b.scroll_col + text_width);
  const std::vector<LineRuns>& runs = cache.rows(b, first, last, drawn);
  // Rows are keyed by what they are drawn from, so a row the last frame drew
  // alike is copied from the screen. An open popup draws over the rows later.
  // Rows whose text lies wholly left of the view show only their number, so
  // they stay alike while the view scrolls sideways.
  const bool keyed = app.popup.is_none();
  const std::uint64_t rows_key = mix(mix(gutter, std::hash<std::u32string>{}(needle)),
                                     std::bit_cast<std::uint64_t>(std::array{plain.fg, plain.bg}));
  const std::uint64_t text_key = mix(rows_key, b.scroll_col);
  for (std::size_t r = first; r < first + H; ++r) {
    const int y = area.y + static_cast<int>(r - first);
    if (keyed) {
      std::uint64_t key = mix(rows_key, 0);
      if (r < last) {
        const std::string_view line = b.line(r);
        key = b.scroll_col > 0 && ends_within(line, b.scroll_col) ? mix(mix(rows_key, r + 1), 1)
                                                                  : row_key(text_key, r, line, runs[r - first]);
      }
      if (frame.reuse(y, area.x, area.width, key)) continue;
    }
    term::RowWriter out(grid, y, area.x, area.right());
    if (r < last) {
      draw_number(out, r + 1, gutter, gutter_style);
      if (text_width > 0) {
        const std::string_view line = b.line(r);
        const Marks marks = needle.empty() ? Marks{} : find_marks(line, needle);
        draw_line(out, line, runs[r - first], marks, b.scroll_col, plain, match);
      }
    }
    out.fill_rest(plain);
  }

  if (!app.popup.is_none() || app.focus != app::Focus::Editor) return;
  const std::size_t dy = cursor_row - std::min(cursor_row, b.scroll_row);
  const std::size_t dx = cursor_cell - std::min(cursor_cell, b.scroll_col);
  if (dy < H && gutter + dx < W)
    frame.set_cursor({area.x + static_cast<int>(gutter + dx), area.y + static_cast<int>(dy)});
}

}  // namespace ui

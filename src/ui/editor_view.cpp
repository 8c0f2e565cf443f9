#include "ui/editor_view.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "text/case.hpp"
#include "text/utf8.hpp"
#include "text/width.hpp"
#include "ui/palette.hpp"
#include "term/widgets.hpp"

namespace ui {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// One character of a line as the view draws it.
struct TextCell {
  char32_t ch;
  int width;               // cells; 0 joins the cell before
  std::size_t char_index;  // the buffer column it comes from
  term::Style style;
};

void append_chars(std::vector<TextCell>& cells, std::string_view line, std::size_t from, std::size_t to,
                  std::size_t& char_index, term::Style style) {
  std::size_t i = from;
  while (i < to) {
    const char32_t c = text::next_scalar(line, i);
    const std::size_t index = char_index++;
    if (c == U'\t') {
      for (int k = 0; k < 4; ++k) cells.push_back({U' ', 1, index, style});
      continue;
    }
    const int w = view_cell_width(c);
    if (c == U'\r' || c == U'\n') continue;
    cells.push_back({c, w, index, style});
  }
}

term::Style style_of(const highlight::SpanStyle& s) {
  // The span's background is not drawn: the theme background shows through.
  return term::Style{}
      .with_fg(palette::from_rgba(s.foreground))
      .with_bold((s.font & highlight::FONT_BOLD) != 0)
      .with_italic((s.font & highlight::FONT_ITALIC) != 0)
      .with_underlined((s.font & highlight::FONT_UNDERLINE) != 0);
}

// Into `cells`, whose storage is reused from row to row.
void line_cells(std::vector<TextCell>& cells, std::string_view line, const LineRuns& runs, term::Style plain) {
  cells.clear();
  std::size_t char_index = 0;
  if (runs) {
    std::size_t pos = 0;
    for (const highlight::StyledRun& run : *runs) {
      // Runs also cover the "\n" the tokenizer was given, past the line's end.
      const std::size_t to = std::min(run.end, line.size());
      if (to <= pos) continue;
      append_chars(cells, line, std::max(run.start, pos), to, char_index, style_of(run.style));
      pos = to;
    }
  }
  if (cells.empty() && !line.empty()) {
    char_index = 0;
    append_chars(cells, line, 0, line.size(), char_index, plain);
  }
}

// Left-most, non-overlapping matches of `needle` in the line, as character
// ranges, comparing each character by the first of its lower-case mapping.
std::vector<std::pair<std::size_t, std::size_t>> find_marks(std::string_view line, const std::u32string& needle) {
  std::vector<std::pair<std::size_t, std::size_t>> marks;
  std::u32string hay;
  for (char32_t c : text::scalars(line)) hay.push_back(text::lower_first(c));
  const std::size_t m = needle.size();
  std::size_t p = 0;
  while (m > 0 && p + m <= hay.size()) {
    if (hay.compare(p, m, needle) == 0) {
      marks.emplace_back(p, p + m);
      p += m;
    } else {
      ++p;
    }
  }
  return marks;
}

// The cells from `scroll` on that fit in `width`, joined into runs of one
// style, into the first spans of `spans` (how many is returned); the strings
// keep their storage from row to row.
std::size_t visible_spans(term::Line& spans, const std::vector<TextCell>& cells, std::size_t scroll, std::size_t width) {
  std::size_t used = 0;
  auto emit = [&](char32_t c, const term::Style& style) {
    if (used == 0 || !(spans[used - 1].style == style)) {
      if (used == spans.size()) spans.emplace_back();
      spans[used].text.clear();
      spans[used].style = style;
      ++used;
    }
    std::string& out = spans[used - 1].text;
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else text::append_utf8(out, c);
  };
  std::size_t x = 0;
  bool last_shown = false;  // whether a zero-width character has a cell to join
  for (const TextCell& cell : cells) {
    const auto w = static_cast<std::size_t>(cell.width);
    if (w == 0) {
      if (last_shown) emit(cell.ch, cell.style);
      continue;
    }
    if (x + w > scroll + width) break;
    if (x >= scroll) {
      emit(cell.ch, cell.style);
      last_shown = true;
    } else if (x + w > scroll) {
      // A wide character cut by the left edge: its visible half is blank.
      emit(U' ', cell.style);
      last_shown = false;
    }
    x += w;
  }
  return used;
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
  std::size_t chars = 0;
  for (char32_t c : text::scalars(line)) {
    if (chars++ == char_col) return static_cast<std::size_t>(std::max(view_cell_width(c), 1));
  }
  return 1;
}

}  // namespace

int view_cell_width(char32_t c) {
  if (c == U'\t') return 4;
  if (c == U'\r' || c == U'\n') return 0;
  if (is_control(c)) return 1;
  return text::char_width(c);
}

std::size_t cell_column(std::string_view line, std::size_t char_col) {
  std::size_t cells = 0, chars = 0;
  for (char32_t c : text::scalars(line)) {
    if (chars++ == char_col) break;
    cells += static_cast<std::size_t>(view_cell_width(c));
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
    const std::string lowered = text::to_lower(find->query);
    for (char32_t c : text::scalars(lowered)) needle.push_back(c);
  }

  const term::Style plain = term::Style{}.with_fg(palette::theme_foreground()).with_bg(palette::theme_background());
  term::fill(grid, area, plain);
  const term::Style gutter_style = term::Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::GUTTER_BG);
  const term::Style match = term::Style{}.with_fg(palette::MATCH_TEXT).with_bg(palette::MATCH_BG);

  const std::size_t first = std::min(b.scroll_row, n);
  const std::size_t last = std::min(b.scroll_row + H, n);
  const std::vector<LineRuns>& runs = cache.rows(b, first, last);
  // Kept between frames: a frame then allocates nothing for the rows.
  thread_local std::vector<TextCell> cells;
  thread_local term::Line spans;
  for (std::size_t r = first; r < last; ++r) {
    const int y = area.y + static_cast<int>(r - first);
    std::string number = std::to_string(r + 1);
    if (number.size() + 1 < gutter) number.insert(0, gutter - 1 - number.size(), ' ');
    number.push_back(' ');
    grid.put_text(area.x, y, area.x, area.right(), number, gutter_style);
    if (text_width == 0) continue;

    const std::string_view line = b.line(r);
    line_cells(cells, line, runs[r - first], plain);
    if (!needle.empty()) {
      // Both lists run in character order, so one pass marks every range.
      const auto marks = find_marks(line, needle);
      auto mark = marks.begin();
      for (TextCell& cell : cells) {
        while (mark != marks.end() && mark->second <= cell.char_index) ++mark;
        if (mark == marks.end()) break;
        if (cell.char_index >= mark->first) cell.style = term::patch(cell.style, match);
      }
    }
    const std::size_t used = visible_spans(spans, cells, b.scroll_col, text_width);
    term::draw_text_line(grid, {area.x + static_cast<int>(gutter), y, static_cast<int>(text_width), 1},
                         std::span<const term::Span>(spans.data(), used));
  }

  if (!app.popup.is_none() || app.focus != app::Focus::Editor) return;
  const std::size_t dy = cursor_row - std::min(cursor_row, b.scroll_row);
  const std::size_t dx = cursor_cell - std::min(cursor_cell, b.scroll_col);
  if (dy < H && gutter + dx < W)
    frame.set_cursor({area.x + static_cast<int>(gutter + dx), area.y + static_cast<int>(dy)});
}

}  // namespace ui

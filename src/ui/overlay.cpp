/*
 * Draws the popup the app has open straight into the frame's cell grid, over whatever was drawn
 * there before. draw_overlay asks app.popup which kind it holds and hands the frame to one drawing
 * function; with neither kind open the frame is left as it is. Both functions work out a rectangle
 * from the frame's area, blank it, draw into it and set the cursor after the typed text.
 */
#include "ui/overlay.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "files/quick_open.hpp"
#include "term/widgets.hpp"
#include "text/utf8.hpp"
#include "text/width.hpp"
#include "ui/editor_view.hpp"
#include "ui/palette.hpp"

namespace ui {
namespace {

using term::Style;

// Cells the typed text takes, so the cursor stands right after it.
int text_cells(std::string_view s) {
  int cells = 0;
  // Carried from one scalar to the next, since the cells a character takes can depend on the ones
  // before it.
  text::Joining joining;
  for (char32_t c : text::scalars(s)) cells += joining.cells(c, view_cell_width(c));
  return cells;
}

void draw_find_bar(term::Frame& frame, const std::string& query) {
  const term::Rect area = frame.area();
  // Two thirds of the width, at least 24 cells, but no wider than the area: 90 gives 60, 30 gives
  // 24, 20 gives 20.
  int w = 2 * area.width / 3;
  if (w < 25) w = 24;
  w = std::min(w, area.width);
  const int x = area.x + (area.width - w) / 2;
  const int y = area.y + std::max(area.height - 3, 0);
  const term::Rect bar{x, y, w, 1};

  term::CellGrid& grid = frame.grid();
  term::blank(grid, bar);
  const Style style = Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::ACCENT_BG);
  term::fill(grid, bar, style);
  term::draw_text_line(grid, bar, " Buscar: " + query, style);
  // The label " Buscar: " takes 9 cells; a query too long for the bar leaves the cursor on its
  // last cell.
  frame.set_cursor({std::min(x + 9 + text_cells(query), x + w - 1), y});
}

void draw_quick_open(term::Frame& frame, const app::App& app, const app::Popup::QuickOpen& popup) {
  const term::Rect area = frame.area();
  const std::vector<std::filesystem::path> results =
      app.tree ? files::quick_open_matches(*app.tree, popup.query) : std::vector<std::filesystem::path>{};
  const int n = static_cast<int>(results.size());

  int pw = 3 * area.width / 5;
  if (pw < 31) pw = 30;
  pw = std::min(pw, area.width);
  // The 3 rows besides the results are the two borders and the input line.
  const int ph = std::min(std::min(n, 10) + 3, area.height);
  const int px = area.x + (area.width - pw) / 2;
  const int py = area.y + std::max(area.height - ph, 0) / 3;

  term::CellGrid& grid = frame.grid();
  const term::Rect box{px, py, pw, ph};
  term::blank(grid, box);
  term::draw_block(grid, box,
                   {term::Borders::All, Style{}.with_fg(palette::POPUP_BORDER), " Quick Open ",
                    Style{}.with_fg(palette::FOLDER)});

  const term::Rect input{px + 2, py + 1, std::max(pw - 4, 0), ph > 1 ? 1 : 0};
  const Style input_style = Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::BAR_BG);
  term::fill(grid, input, input_style);
  term::draw_text_line(grid, input, "› " + popup.query, input_style);
  frame.set_cursor({px + 4 + text_cells(popup.query), py + 1});

  const term::Rect list{px + 1, py + 2, std::max(pw - 2, 0), std::max(ph - 3, 0)};
  term::fill(grid, list, Style{}.with_bg(palette::theme_background()));
  const int h = std::max(list.height, 1);
  const int s = static_cast<int>(popup.selected);
  // Scrolls just far enough to show the selection on the last row: h = 10 and s = 12 give first =
  // 3.
  const int first = std::max(s + 1 - h, 0);
  for (int i = first; i < n && i - first < list.height; ++i) {
    const term::Rect row{list.x, list.y + (i - first), list.width, 1};
    // Without a tree n is 0, so this dereference is reached only with one.
    term::draw_text_line(grid, row, app.tree->display_path(results[static_cast<std::size_t>(i)]), Style{});
    if (i == s) term::paint(grid, row, Style{}.with_bg(palette::ACCENT_BG));
  }
}

}  // namespace

void draw_overlay(term::Frame& frame, const app::App& app) {
  if (const auto* find = app.popup.as_find()) draw_find_bar(frame, find->query);
  else if (const auto* quick = app.popup.as_quick_open()) draw_quick_open(frame, app, *quick);
}

}  // namespace ui

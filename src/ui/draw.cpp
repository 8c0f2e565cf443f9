#include "ui/draw.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "term/layout.hpp"
#include "term/widgets.hpp"
#include "text/case.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"
#include "ui/editor_view.hpp"
#include "ui/overlay.hpp"
#include "ui/palette.hpp"

namespace ui {
namespace {

using term::Style;

void draw_tab_bar(term::CellGrid& grid, term::Rect row, const app::App& app) {
  term::fill(grid, row, Style{}.with_bg(palette::BAR_BG));
  if (app.tabs.empty()) {
    term::draw_text_line(grid, row, " tessary ", Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::BAR_BG));
    return;
  }
  const Style active = Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::ACCENT_BG).with_bold();
  const Style inactive = Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::BAR_BG);
  term::Line labels;
  for (std::size_t i = 0; i < app.tabs.size(); ++i) {
    const buffer::Buffer& tab = app.tabs[i];
    std::string label = " ";
    if (tab.modified()) label += "● ";
    label += tab.display_name();
    label += ' ';
    labels.push_back({std::move(label), i == app.active ? active : inactive});
  }
  term::draw_text_line(grid, row, labels);
}

std::string explorer_title(const files::FileTree& tree) {
  const auto name = text::final_component(tree.root);
  return name ? text::to_upper(text::path_to_text(*name)) : std::string("EXPLORER");
}

void draw_explorer(term::CellGrid& grid, term::Rect column, const app::App& app, files::FileTree& tree) {
  const term::Color title_colour = app.focus == app::Focus::Explorer ? term::Color::white() : palette::DIM_TEXT;
  std::string title = " ";
  title += explorer_title(tree);
  title += ' ';
  const term::Block block{term::Borders::Right, Style{}.with_fg(palette::DIVIDER), std::move(title),
                          Style{}.with_fg(title_colour)};
  const term::Rect list = term::draw_block(grid, column, block);

  const std::vector<std::size_t> rows = tree.visible_rows();
  std::vector<term::Line> items;
  items.reserve(rows.size());
  for (std::size_t index : rows) {
    const files::TreeEntry& entry = tree.entries[index];
    std::string text;
    for (std::size_t d = 0; d < entry.depth; ++d) text += "  ";
    if (!entry.is_folder) text += "· ";
    else text += tree.is_collapsed(entry.path) ? "▸ " : "▾ ";
    if (const auto name = text::final_component(entry.path)) text += text::path_to_text(*name);
    items.push_back({term::Span{std::move(text), Style{}.with_fg(entry.is_folder ? palette::FOLDER : palette::FILE)}});
  }
  term::ListState state{tree.selected, tree.scroll};
  term::draw_list(grid, list, items, state, Style{}.with_bg(palette::ACCENT_BG));
  tree.scroll = state.offset;
}

void draw_welcome(term::CellGrid& grid, term::Rect column) {
  term::fill(grid, column, Style{}.with_fg(palette::theme_foreground()).with_bg(palette::theme_background()));
  const Style dim = Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::theme_background());
  const struct {
    int row;
    const char* text;
    Style style;
  } lines[] = {
      {0, "tessary — editor de código no terminal", Style{}.with_fg(palette::BRIGHT_TEXT)},
      {2, "Ctrl+P  abrir arquivo (quick open)", dim},
      {3, "Ctrl+E  focar explorador de arquivos", dim},
      {4, "Ctrl+Q  sair", dim},
  };
  for (const auto& line : lines) {
    if (line.row >= column.height) break;
    term::draw_text_line(grid, {column.x, column.y + line.row, column.width, 1}, line.text, line.style);
  }
}

// The first `count` characters of `s`.
std::string first_chars(const std::string& s, std::size_t count) { return s.substr(0, text::byte_offset(s, count)); }

void draw_status_bar(term::CellGrid& grid, term::Rect row, const app::App& app) {
  term::fill(grid, row, Style{}.with_bg(palette::BAR_BG));
  const buffer::Buffer* tab = app.active_buffer();
  std::string left = tab ? tab->path_display() : std::string("tessary");
  if (!app.status.empty()) left += "   —   " + app.status;
  const std::string right = tab ? "Ln " + std::to_string(tab->cursor_row + 1) + ", Col " +
                                      std::to_string(tab->cursor_col + 1) + "   " + app.active_syntax_name() +
                                      "   UTF-8"
                                : std::string("Ctrl+P para abrir um arquivo");
  // Widths here are characters, not cells: wide characters push the right
  // text past the edge, where it is cut.
  const auto width = static_cast<std::ptrdiff_t>(row.width);
  const auto r = static_cast<std::ptrdiff_t>(text::char_count(right));
  left = first_chars(left, static_cast<std::size_t>(std::max<std::ptrdiff_t>(width - r - 2, 0)));
  const auto l = static_cast<std::ptrdiff_t>(text::char_count(left));
  const term::Span spans[] = {
      {std::move(left), Style{}.with_fg(palette::STATUS_LEFT)},
      {std::string(static_cast<std::size_t>(std::max<std::ptrdiff_t>(width - l - r, 0)), ' '), Style{}},
      {right, Style{}.with_fg(palette::STATUS_RIGHT)},
  };
  term::draw_text_line(grid, row, spans);
}

// Fills `area` except `hole` (a rectangle inside it, possibly empty).
void fill_around(term::CellGrid& grid, term::Rect area, term::Rect hole, Style style) {
  if (hole.empty()) {
    term::fill(grid, area, style);
    return;
  }
  term::fill(grid, {area.x, area.y, area.width, hole.y - area.y}, style);
  term::fill(grid, {area.x, hole.bottom(), area.width, area.bottom() - hole.bottom()}, style);
  term::fill(grid, {area.x, hole.y, hole.x - area.x, hole.height}, style);
  term::fill(grid, {hole.right(), hole.y, area.right() - hole.right(), hole.height}, style);
}

}  // namespace

void draw(term::Frame& frame, app::App& app, HighlightCache& cache) {
  term::CellGrid& grid = frame.grid();
  const term::Rect area = frame.area();
  const auto [tab_row, body, status_row] = term::split_rows(area, {term::Length(1), term::Min(1), term::Length(1)});
  const int explorer_width = app.show_explorer ? std::min(28, area.width / 2) : 0;
  const auto [explorer, editor] = term::split_columns(body, {term::Length(explorer_width), term::Min(10)});
  // The editor column fills itself with a style that covers this one, so
  // only the cells around it get the background first.
  fill_around(grid, area, editor, Style{}.with_bg(palette::theme_background()));

  draw_tab_bar(grid, tab_row, app);
  if (app.show_explorer && app.tree) draw_explorer(grid, explorer, app, *app.tree);
  if (!editor.empty()) {
    if (!app.tabs.empty()) draw_editor_view(frame, editor, app, cache);
    else draw_welcome(grid, editor);
  }
  draw_status_bar(grid, status_row, app);
  draw_overlay(frame, app);
  cache.keep_only(app.tabs);
}

}  // namespace ui

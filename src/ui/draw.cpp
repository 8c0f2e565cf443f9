#include "ui/draw.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "term/layout.hpp"
#include "term/widgets.hpp"
#include "text/case.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"
#include "ui/editor_view.hpp"
#include "ui/key_mix.hpp"
#include "ui/overlay.hpp"
#include "ui/palette.hpp"

namespace ui {
namespace {

using term::Style;

// Text remade on every frame is built in storage kept from frame to frame.
std::string& scratch_text() {
  thread_local std::string text;
  text.clear();
  return text;
}

void draw_tab_bar(term::CellGrid& grid, term::Rect row, const app::App& app) {
  term::fill(grid, row, Style{}.with_bg(palette::BAR_BG));
  if (app.tabs.empty()) {
    term::draw_text_line(grid, row, " tessary ", Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::BAR_BG));
    return;
  }
  const Style active = Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::ACCENT_BG).with_bold();
  const Style inactive = Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::BAR_BG);
  term::TextLine labels(grid, row);
  std::string& label = scratch_text();
  for (std::size_t i = 0; i < app.tabs.size(); ++i) {
    const buffer::Buffer& tab = app.tabs[i];
    label.clear();
    label += ' ';
    if (tab.modified()) label += "● ";
    tab.append_display_name(label);
    label += ' ';
    labels.put(label, i == app.active ? active : inactive);
  }
}

std::string explorer_title(const files::FileTree& tree) {
  const auto& root = text::native_text(tree.root);
  const auto name = text::final_name(root);
  if (!name) return "EXPLORER";
  std::string& valid = scratch_text();
  text::append_valid_utf8(valid, *name);
  return text::to_upper(valid);
}

// Everything the explorer column is drawn from: its rows come from the tree,
// which is scanned once (so its entries stand for themselves), the folders
// collapsed, the selection and scroll, and whether it has the focus.
std::uint64_t explorer_key(const app::App& app, const files::FileTree& tree, term::Rect column) {
  std::uint64_t key = mix(reinterpret_cast<std::uintptr_t>(tree.entries.data()), tree.entries.size());
  key = mix(key, files::PathHash{}(tree.root));
  key = mix(mix(key, tree.selected), tree.scroll);
  key = mix(key, app.focus == app::Focus::Explorer);
  key = mix(mix(key, static_cast<std::uint32_t>(column.width)), static_cast<std::uint32_t>(column.height));
  // The set has no order: its members' hashes are summed.
  std::uint64_t collapsed = tree.collapsed.size();
  for (const auto& folder : tree.collapsed) collapsed += mix(0, files::PathHash{}(folder));
  return mix(key, collapsed);
}

void draw_explorer(term::CellGrid& grid, term::Rect column, const app::App& app, files::FileTree& tree) {
  const term::Color title_colour = app.focus == app::Focus::Explorer ? term::Color::white() : palette::DIM_TEXT;
  std::string title = " ";
  title += explorer_title(tree);
  title += ' ';
  const term::Block block{term::Borders::Right, Style{}.with_fg(palette::DIVIDER), std::move(title),
                          Style{}.with_fg(title_colour)};
  const term::Rect list = term::draw_block(grid, column, block);

  // With nothing collapsed every entry shows, and the row list is not built.
  std::vector<std::size_t> rows;
  if (!tree.collapsed.empty()) rows = tree.visible_rows();
  const std::size_t count = tree.collapsed.empty() ? tree.entries.size() : rows.size();
  term::ListState state{tree.selected, tree.scroll};
  const term::ListPlacement place = term::place_list(list, count, state);
  std::string& text = scratch_text();
  for (std::size_t row = 0; row < place.shown; ++row) {
    const std::size_t item = place.first + row;
    const files::TreeEntry& entry = tree.entries[tree.collapsed.empty() ? item : rows[item]];
    text.clear();
    for (std::size_t d = 0; d < entry.depth; ++d) text += "  ";
    if (!entry.is_folder) text += "· ";
    else text += tree.is_collapsed(entry.path) ? "▸ " : "▾ ";
    const auto& native = text::native_text(entry.path);
    if (const auto name = text::final_name(native)) text::append_valid_utf8(text, *name);
    const term::Rect line{list.x, list.y + static_cast<int>(row), list.width, 1};
    term::draw_text_line(grid, line, text, Style{}.with_fg(entry.is_folder ? palette::FOLDER : palette::FILE));
    if (place.selected == item) term::paint(grid, line, Style{}.with_bg(palette::ACCENT_BG));
  }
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

void append_number(std::string& out, std::size_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

void draw_status_bar(term::CellGrid& grid, term::Rect row, const app::App& app) {
  term::fill(grid, row, Style{}.with_bg(palette::BAR_BG));
  const buffer::Buffer* tab = app.active_buffer();
  thread_local std::string left, right, gap;
  left.clear();
  right.clear();
  constexpr std::string_view SEPARATOR = "   —   ";
  if (tab) tab->append_path_display(left);
  else left = "tessary";
  if (tab) {
    right = "Ln ";
    append_number(right, tab->cursor_row + 1);
    right += ", Col ";
    append_number(right, tab->cursor_col + 1);
    right += "   ";
    right += app.active_syntax_name();
    right += "   UTF-8";
  } else {
    right = "Ctrl+P para abrir um arquivo";
  }
  // Widths here are characters, not cells: wide characters push the right
  // text past the edge, where it is cut.
  const auto width = static_cast<std::ptrdiff_t>(row.width);
  const auto r = static_cast<std::ptrdiff_t>(text::char_count(right));
  const auto room = static_cast<std::size_t>(std::max<std::ptrdiff_t>(width - r - 2, 0));
  // A long path gives way first, from its start, so that a message keeps
  // its room: a warning cut off entirely would go unseen.
  std::size_t wanted = text::char_count(app.status);
  if (!app.status.empty()) wanted += text::char_count(SEPARATOR);
  if (tab && text::char_count(left) + wanted > room)
    left = text::shorten_path_start(left, room > wanted ? room - wanted : 0);
  if (!app.status.empty()) {
    left += SEPARATOR;
    left += app.status;
  }
  left.resize(text::byte_offset(left, room));
  const auto l = static_cast<std::ptrdiff_t>(text::char_count(left));
  gap.assign(static_cast<std::size_t>(std::max<std::ptrdiff_t>(width - l - r, 0)), ' ');
  term::TextLine line(grid, row);
  line.put(left, Style{}.with_fg(palette::STATUS_LEFT));
  line.put(gap, Style{});
  line.put(right, Style{}.with_fg(palette::STATUS_RIGHT));
}

// Calls `f` with rectangles that cover `area` except `hole` (a rectangle
// inside it, possibly empty).
template <class F>
void for_each_around(term::Rect area, term::Rect hole, F f) {
  if (hole.empty()) {
    f(area);
    return;
  }
  f({area.x, area.y, area.width, hole.y - area.y});
  f({area.x, hole.bottom(), area.width, area.bottom() - hole.bottom()});
  f({area.x, hole.y, hole.x - area.x, hole.height});
  f({hole.right(), hole.y, area.right() - hole.right(), hole.height});
}

}  // namespace

void draw(term::Frame& frame, app::App& app, HighlightCache& cache) {
  term::CellGrid& grid = frame.grid();
  const term::Rect area = frame.area();
  const auto [tab_row, body, status_row] = term::split_rows(area, {term::Length(1), term::Min(1), term::Length(1)});
  const int explorer_width = app.show_explorer ? std::min(28, area.width / 2) : 0;
  const auto [explorer, editor] = term::split_columns(body, {term::Length(explorer_width), term::Min(10)});
  // Everything but the editor's rows is drawn by patching cells.
  // An explorer drawn alike on the last frame stays as it is on the screen
  // (not under a popup, which draws over it later).
  const bool explorer_kept = app.show_explorer && app.tree && app.popup.is_none() &&
                             frame.reuse_rows(explorer, explorer_key(app, *app.tree, explorer));
  frame.start_blank(tab_row);
  frame.start_blank(status_row);
  for_each_around(body, editor, [&](term::Rect r) {
    if (!explorer_kept || r != explorer) frame.start_blank(r);
  });
  if (app.tabs.empty()) frame.start_blank(editor);
  // The editor column fills itself with a style that covers this one, and
  // the bars fill their rows with their own background, so only the cells
  // around the editor in the body get the background first.
  for_each_around(body, editor, [&](term::Rect r) {
    if (!explorer_kept || r != explorer) term::fill(grid, r, Style{}.with_bg(palette::theme_background()));
  });

  draw_tab_bar(grid, tab_row, app);
  if (app.show_explorer && app.tree && !explorer_kept) draw_explorer(grid, explorer, app, *app.tree);
  if (!editor.empty()) {
    if (!app.tabs.empty()) draw_editor_view(frame, editor, app, cache);
    else draw_welcome(grid, editor);
  }
  draw_status_bar(grid, status_row, app);
  draw_overlay(frame, app);
  cache.keep_only(app.tabs);
}

}  // namespace ui

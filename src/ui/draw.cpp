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

// A file name keeps at least this many characters (a quarter of a narrow
// bar) while a message needs the room: at 80 columns the quit warning then
// still reads through "Ctrl+Q de novo" beside any name.
constexpr std::size_t NAME_FLOOR = 12;

// The path in at most `room` characters: whole; else without its first
// components ("…/src/main.rs"); else its last component shortened in the middle.
std::string fit_path(std::string_view path, std::size_t room) {
  if (text::char_count(path) <= room) return std::string(path);
  std::string start_cut = text::shorten_path_start(path, room);
  if (text::char_count(start_cut) <= room) return start_cut;
  const auto name = text::final_name(path);
  return text::shorten_middle(name && !name->empty() ? *name : path, room);
}

void draw_status_bar(term::CellGrid& grid, term::Rect row, const app::App& app) {
  term::fill(grid, row, Style{}.with_bg(palette::BAR_BG));
  const buffer::Buffer* tab = app.active_buffer();
  constexpr std::string_view SEPARATOR = "   —   ";
  constexpr std::string_view PART_GAP = "   ";
  thread_local std::string path, position, left, right, gap;
  path.clear();
  position.clear();
  if (tab) tab->append_path_display(path);
  else path = "tessary";
  // The right-hand parts, and the order in which they give way to the
  // message: language, encoding, then position.
  std::string_view parts[3] = {};
  std::size_t part_count = 0;
  std::size_t give_way[3] = {};
  if (tab) {
    position = "Ln ";
    append_number(position, tab->cursor_row + 1);
    position += ", Col ";
    append_number(position, tab->cursor_col + 1);
    parts[0] = position;
    parts[1] = app.active_syntax_name();
    parts[2] = "UTF-8";
    part_count = 3;
    give_way[0] = 1, give_way[1] = 2, give_way[2] = 0;
  } else {
    parts[0] = "Ctrl+P para abrir um arquivo";
    part_count = 1;
  }
  bool shown[3] = {true, true, true};
  // Widths here are characters, not cells: wide characters push the right
  // text past the edge, where it is cut.
  const auto width = static_cast<std::size_t>(std::max(row.width, 0));
  const auto right_chars = [&] {
    std::size_t n = 0, count = 0;
    for (std::size_t i = 0; i < part_count; ++i)
      if (shown[i]) n += text::char_count(parts[i]), ++count;
    return count == 0 ? 0 : n + (count - 1) * PART_GAP.size();
  };
  // The room left of the right text, which keeps two spaces before it.
  const auto left_room = [&] {
    const std::size_t r = right_chars();
    return r == 0 ? width : width - std::min(width, r + 2);
  };
  const std::size_t message = app.status.empty() ? 0 : text::char_count(SEPARATOR) + text::char_count(app.status);
  const std::size_t path_chars = text::char_count(path);
  const std::size_t floor = std::min({path_chars, NAME_FLOOR, width / 4});
  for (std::size_t k = 0; k < part_count && floor + message > left_room(); ++k) shown[give_way[k]] = false;
  const std::size_t room = left_room();
  const std::size_t path_room = std::min(room, std::max(room - std::min(room, message), floor));
  // Drawn on every frame: a path that fits is copied into kept storage.
  if (path_chars <= path_room) left.assign(path);
  else left = fit_path(path, path_room);
  if (!app.status.empty()) {
    left += SEPARATOR;
    left += app.status;
  }
  left.resize(text::byte_offset(left, room));
  right.clear();
  for (std::size_t i = 0; i < part_count; ++i) {
    if (!shown[i]) continue;
    if (!right.empty()) right += PART_GAP;
    right += parts[i];
  }
  const std::size_t l = text::char_count(left), r = right_chars();
  gap.assign(width - std::min(width, l + r), ' ');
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

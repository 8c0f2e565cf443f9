#include "app/app.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "highlight/highlighter.hpp"
#include "text/case.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

std::string message(std::string_view prefix, std::string_view detail) {
  std::string out(prefix);
  out += detail;
  return out;
}

// An ASCII row seen through the search folding, without decoding or copying
// it: searching a large file goes row by row, and most rows are ASCII.
struct AsciiHaystack {
  std::string_view line;
  std::size_t size() const { return line.size(); }
  char32_t operator[](std::size_t i) const {
    const char c = line[i];
    return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
};

template <typename Hay>
bool matches_at(const Hay& hay, std::size_t p, std::u32string_view needle) {
  for (std::size_t k = 0; k < needle.size(); ++k)
    if (hay[p + k] != needle[k]) return false;
  return true;
}

// Positions are indexes into the folded row, [from, to) the ones that may start a match.
template <typename Hay>
std::optional<std::size_t> first_match(const Hay& hay, std::u32string_view needle, std::size_t from, std::size_t to) {
  if (hay.size() < needle.size()) return std::nullopt;
  to = std::min(to, hay.size() - needle.size() + 1);
  for (std::size_t p = from; p < to; ++p)
    if (matches_at(hay, p, needle)) return p;
  return std::nullopt;
}

template <typename Hay>
std::optional<std::size_t> last_match(const Hay& hay, std::u32string_view needle, std::size_t from, std::size_t to) {
  if (hay.size() < needle.size()) return std::nullopt;
  to = std::min(to, hay.size() - needle.size() + 1);
  for (std::size_t p = to; p-- > from;)
    if (matches_at(hay, p, needle)) return p;
  return std::nullopt;
}

}  // namespace

App::App(std::optional<std::string> path) {
  if (!path) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (!ec) tree.emplace(std::move(cwd));
    return;
  }
  const fs::path p = text::path_from_text(*path);
  const fs::file_status st = text::path_status(p);
  if (fs::is_directory(st)) {
    tree.emplace(p);
    status = message(MSG_FOLDER_OPENED, text::to_valid_utf8(*path));
  } else if (fs::exists(st)) {
    // Anything else that exists goes to `open_file` too, whose refusal of a
    // pipe or device then shows in the status bar.
    // A bare file name has the empty path as parent: a workspace with no rows.
    if (auto root = text::parent(p)) tree.emplace(std::move(*root));
    open_file(p);
  } else {
    status = message(MSG_PATH_NOT_FOUND, text::to_valid_utf8(*path));
  }
}

void App::open_file(const fs::path& path) {
  // Before touching the disk, so an open tab is reachable even if its file
  // has since been deleted or grown.
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    if (tabs[i].path && text::paths_equal(*tabs[i].path, path)) {
      active = i;
      focus = Focus::Editor;
      status = text::path_to_text(path);
      return;
    }
  }
  auto opened = buffer::Buffer::open(path);
  if (!opened) {
    const buffer::ReadError& e = opened.error();
    status = e.kind == buffer::ReadError::Kind::TooLarge ? std::string(MSG_TOO_LARGE) : message(MSG_OPEN_ERROR, e.message);
    return;
  }
  tabs.push_back(std::move(*opened));
  active = tabs.size() - 1;
  focus = Focus::Editor;
  if (tree) status = tree->display_path(path);
}

void App::save_active(bool armed) {
  buffer::Buffer* b = active_buffer();
  if (!b) {
    status = MSG_NO_FILE;
    return;
  }
  if (!armed && b->path && buffer::changed_on_disk(b->disk_stamp, *b->path)) {
    save_armed = true;
    status = MSG_CHANGED_OUTSIDE;
    return;
  }
  const std::string name = b->display_name();
  if (auto saved = b->save(); !saved)
    status = message(MSG_SAVE_ERROR, saved.error());
  else
    status = message(MSG_SAVED, name);
}

void App::close_active() {
  buffer::Buffer* b = active_buffer();
  if (!b) return;
  if (b->modified()) {
    status = MSG_CLOSE_MODIFIED;
    return;
  }
  const std::string name = b->display_name();
  tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(active));
  // The tab that followed takes the closed one's index; past the end, the new last.
  if (tabs.empty())
    active = 0;
  else if (active >= tabs.size())
    active = tabs.size() - 1;
  status = message(MSG_CLOSED, name);
}

bool App::any_modified() const {
  for (const auto& b : tabs)
    if (b.modified()) return true;
  return false;
}

void App::request_quit(bool armed) {
  if (!any_modified() || armed) {
    should_quit = true;
    return;
  }
  quit_armed = true;
  status = MSG_UNSAVED_ON_QUIT;
}

void App::next_tab() {
  if (tabs.size() < 2) return;
  active = (active + 1) % tabs.size();
}

void App::previous_tab() {
  if (tabs.size() < 2) return;
  active = (active + tabs.size() - 1) % tabs.size();
}

void App::toggle_explorer() {
  show_explorer = !show_explorer;
  if (!show_explorer) focus = Focus::Editor;
}

void App::toggle_focus() {
  if (focus == Focus::Explorer)
    focus = Focus::Editor;
  else if (show_explorer)
    focus = Focus::Explorer;
}

void App::find(Direction direction, CursorMatch at_cursor) {
  const Popup::Find* bar = popup.as_find();
  buffer::Buffer* b = active_buffer();
  if (!bar || bar->query.empty() || !b) return;

  // Query and rows are folded alike (as whole texts); a match's position in
  // a folded row maps back to the row's character column.
  text::SearchText query;
  text::fold_for_search(bar->query, query);
  const std::u32string_view needle = query.chars;
  const std::size_t n = b->line_count();
  const std::size_t r0 = b->cursor_row;
  const std::size_t c0 = b->cursor_col;
  const bool ascii_needle = std::all_of(needle.begin(), needle.end(), [](char32_t c) { return c < 0x80; });
  // On the cursor row, forward matches start at a column >= `from` and
  // backward ones at a column < `below`.
  const std::size_t past_cursor = at_cursor == CursorMatch::Counts ? 0 : 1;
  const std::size_t from = c0 + past_cursor;
  const std::size_t below = c0 + 1 - past_cursor;
  constexpr std::size_t ALL = static_cast<std::size_t>(-1);
  text::SearchText row;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = direction == Direction::Forward ? (r0 + i) % n : (r0 + n - i) % n;
    const std::string_view line = b->line(r);
    std::optional<std::size_t> column;
    if (std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      // ASCII folds to ASCII one for one, so a needle with other characters
      // cannot match here (while a non-ASCII row, such as one with the Kelvin
      // sign, can hold an ASCII match and takes the general path).
      if (!ascii_needle) continue;
      const AsciiHaystack hay{line};
      column = direction == Direction::Forward ? first_match(hay, needle, i == 0 ? from : 0, ALL)
                                               : last_match(hay, needle, 0, i == 0 ? below : ALL);
    } else {
      text::fold_for_search(line, row);
      const auto& cols = row.columns;
      const auto start_at = [&](std::size_t col) {
        return static_cast<std::size_t>(std::lower_bound(cols.begin(), cols.end(), col) - cols.begin());
      };
      const std::optional<std::size_t> p =
          direction == Direction::Forward ? first_match(row.chars, needle, i == 0 ? start_at(from) : 0, ALL)
                                          : last_match(row.chars, needle, 0, i == 0 ? start_at(below) : ALL);
      if (p) column = cols[*p];
    }
    if (column) {
      b->cursor_row = r;
      b->cursor_col = *column;
      return;
    }
  }
  status = MSG_NOT_FOUND;
}

std::string_view App::active_syntax_name() const {
  const buffer::Buffer* b = active_buffer();
  return highlight::highlighter().syntax_name(b ? b->extension_lower() : std::string());
}

}  // namespace app

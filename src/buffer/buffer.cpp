#include "buffer/buffer.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "buffer/file_write.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace buffer {
namespace {

// Does `s`, with trailing Unicode White_Space ignored, end with "{"?
bool opens_block(std::string_view s) {
  // Walks back one character at a time, as U8_PREV moves i to the start of the one it read. "if
  // (x) {  " gives true, "{ a" stops at the "a" with false, and a blank text gives false.
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = static_cast<int32_t>(s.size());
  while (i > 0) {
    UChar32 c;
    U8_PREV(p, 0, i, c);
    if (c == '{') return true;
    if (!u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return false;
  }
  return false;
}

// Leaves out the surrogates D800 to DFFF, which UTF-8 cannot encode.
bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

// v + d clamped to [0, max].
std::size_t step_clamped(std::size_t v, std::ptrdiff_t d, std::size_t max) {
  if (d < 0) {
    // Negating d directly would overflow for the smallest ptrdiff_t, so 1 is added before and
    // after: -3 becomes 2, then 3.
    const std::size_t back = static_cast<std::size_t>(-(d + 1)) + 1;
    return back >= v ? 0 : std::min(v - back, max);
  }
  const std::size_t fwd = static_cast<std::size_t>(d);
  // Compares against max - fwd so that v + fwd cannot overflow: v 8, step 5 and max 10 give 10,
  // because 8 >= 5.
  return fwd >= max || v >= max - fwd ? max : v + fwd;
}

}  // namespace

Buffer::Buffer() = default;

std::expected<Buffer, ReadError> Buffer::open(const std::filesystem::path& path) {
  // Taken before the read: a change while it runs then counts as a change.
  auto stamp = file_stamp(path);
  auto data = read_text_file(path);
  if (!data) return std::unexpected(std::move(data.error()));
  Buffer b = from_text(*data, path);
  b.disk_stamp = stamp;
  return b;
}

Buffer Buffer::from_text(std::string_view text, std::optional<std::filesystem::path> path) {
  Buffer b;
  b.lines_ = Lines::from_text(text);
  b.path = std::move(path);
  return b;
}

std::expected<void, std::string> Buffer::save() {
  if (!path) return std::unexpected(std::string("arquivo sem caminho"));
  // The text is worth more than its history: without memory for the
  // writing, older steps give way first.
  std::expected<void, std::string> written;
  for (;;) {
    try {
      written = write_file_atomically(*path, lines_.joined());
      break;
    } catch (const std::bad_alloc&) {
      if (!give_way_for_memory()) return std::unexpected(std::string("memória insuficiente"));
    }
  }
  if (!written) return written;
  saved_state_ = state_;
  disk_stamp = file_stamp(*path);
  return {};
}

std::string Buffer::contents() const { return lines_.joined(); }

std::string Buffer::display_name() const {
  std::string out;
  append_display_name(out);
  return out;
}

std::string Buffer::path_display() const {
  std::string out;
  append_path_display(out);
  return out;
}

void Buffer::append_display_name(std::string& out) const {
  if (!path) {
    out += text::UNTITLED;
    return;
  }
  const auto& native = text::native_text(*path);
  if (const auto name = text::final_name(native)) text::append_valid_utf8(out, *name);
  else out += text::UNTITLED;
}

void Buffer::append_path_display(std::string& out) const {
  if (path) text::append_valid_utf8(out, text::native_text(*path));
  else out += text::UNTITLED;
}

std::string Buffer::extension_lower() const { return path ? text::extension_lower(*path) : std::string(); }

std::size_t Buffer::line_len(std::size_t row) const { return text::char_count(line(row)); }

std::string_view Buffer::indent_of(std::size_t row) const {
  const std::string_view l = line(row);
  // A line of only blanks has no other character to find, so the whole line is its indentation.
  return l.substr(0, std::min(l.find_first_not_of(" \t"), l.size()));
}

void Buffer::clamp_cursor() {
  cursor_row = std::min(cursor_row, line_count() - 1);
  cursor_col = std::min(cursor_col, line_len(cursor_row));
}

template <class F>
bool Buffer::edit(bool typed, F&& change) {
  // Callers may have placed the cursor anywhere; keep edits inside the text.
  clamp_cursor();
  for (;;) {
    const bool records = !(typed && typing_run);
    try {
      if (!records) {
        change();
      } else {
        Snapshot before = capture();
        change();
        try {
          record(std::move(before), typed);
        } catch (const std::bad_alloc&) {
          // The edit is done but cannot be undone: take it back. `before`
          // still holds the whole earlier state (moving it cannot fail).
          mark_dirty(lines_.first_difference(before.lines));
          lines_ = std::move(before.lines);
          cursor_row = before.cursor_row;
          cursor_col = before.cursor_col;
          throw;
        }
      }
      break;
    } catch (const std::bad_alloc&) {
      // Nothing changed. The history is the memory that can be spared:
      // older steps give way and the edit is tried again; with none left,
      // it is refused.
      if (!give_way_for_memory()) return false;
    }
  }
  // Every edit is a new state, even one that changes nothing.
  state_ = next_state_++;
  ++version_;
  measure_newest();
  keep_within_budget();
  return true;
}

// Keeps the smallest row reported since the last take_first_dirty_row, which resets it to NO_ROW.
void Buffer::mark_dirty(std::size_t row) { dirty_row_ = std::min(dirty_row_, row); }

std::size_t Buffer::take_first_dirty_row() { return std::exchange(dirty_row_, NO_ROW); }

// Each operation below computes what may fail first; its one change of
// `lines_` either happens whole or throws having changed nothing; the
// cursor moves only after it.

bool Buffer::insert_char(char32_t c) {
  return edit(true, [&] {
    std::string bytes;
    // Keep every line valid UTF-8 whatever the caller passes.
    text::append_utf8(bytes, is_scalar(c) ? c : text::REPLACEMENT_CHARACTER);
    lines_.insert(cursor_row, text::byte_offset(line(cursor_row), cursor_col), bytes);
    cursor_col += 1;
    mark_dirty(cursor_row);
  });
}

bool Buffer::insert_text(std::string_view t) {
  // One change for the whole text, recorded as typed characters would be.
  const bool done = edit(true, [&] {
    std::string valid;
    std::size_t count = 0;
    for (char32_t c : text::scalars(t)) {
      text::append_utf8(valid, is_scalar(c) ? c : text::REPLACEMENT_CHARACTER);
      ++count;
    }
    lines_.insert(cursor_row, text::byte_offset(line(cursor_row), cursor_col), valid);
    cursor_col += count;
    mark_dirty(cursor_row);
  });
  if (done) typing_run = false;
  return done;
}

bool Buffer::insert_newline() {
  return edit(false, [&] {
    const std::string_view l = line(cursor_row);
    const std::size_t cut = text::byte_offset(l, cursor_col);
    // The whole line's indentation, even when the cursor is inside it.
    std::string indent(indent_of(cursor_row));
    if (opens_block(l.substr(0, cut))) indent += INDENT_UNIT;
    lines_.split(cursor_row, cut, indent);
    mark_dirty(cursor_row);
    cursor_row += 1;
    cursor_col = text::char_count(indent);
  });
}

bool Buffer::paste(std::string_view t) {
  if (t.empty()) return true;
  return edit(false, [&] {
    // Keep every line valid UTF-8 whatever the caller passes.
    const std::string valid = text::to_valid_utf8(t);
    std::vector<std::string_view> pieces;
    const std::string_view all(valid);
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] != '\n' && all[i] != '\r') continue;
      pieces.push_back(all.substr(start, i - start));
      if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      start = i + 1;
    }
    pieces.push_back(all.substr(start));
    lines_.insert_lines(cursor_row, text::byte_offset(line(cursor_row), cursor_col), pieces);
    mark_dirty(cursor_row);
    if (pieces.size() == 1) {
      cursor_col += text::char_count(pieces.back());
    } else {
      cursor_row += pieces.size() - 1;
      cursor_col = text::char_count(pieces.back());
    }
  });
}

bool Buffer::backspace() {
  return edit(false, [&] {
    if (cursor_col > 0) {
      const std::string_view l = line(cursor_row);
      const std::size_t from = text::byte_offset(l, cursor_col - 1);
      const std::size_t to = text::byte_offset(l, cursor_col);
      lines_.erase(cursor_row, from, to - from);
      cursor_col -= 1;
    } else if (cursor_row > 0) {
      const std::size_t n = line_len(cursor_row - 1);
      lines_.join_with_next(cursor_row - 1);
      cursor_row -= 1;
      cursor_col = n;
    }
    mark_dirty(cursor_row);
  });
}

bool Buffer::delete_forward() {
  return edit(false, [&] {
    const std::string_view l = line(cursor_row);
    const std::size_t at = text::byte_offset(l, cursor_col);
    if (at < l.size()) {
      std::size_t next = at;
      text::next_scalar(l, next);
      lines_.erase(cursor_row, at, next - at);
    } else if (cursor_row + 1 < line_count()) {
      lines_.join_with_next(cursor_row);
    }
    mark_dirty(cursor_row);
  });
}

void Buffer::move_cursor(std::ptrdiff_t dr, std::ptrdiff_t dc) {
  cursor_row = step_clamped(std::min(cursor_row, line_count() - 1), dr, line_count() - 1);
  const std::size_t len = line_len(cursor_row);
  // A vertical move cuts the column to the new line's length and does not remember the old one. A
  // horizontal move stops at the line's ends instead of wrapping.
  cursor_col = dc == 0 ? std::min(cursor_col, len) : step_clamped(cursor_col, dc, len);
  typing_run = false;
}

void Buffer::move_to_document_end() {
  cursor_row = line_count() - 1;
  cursor_col = line_len(cursor_row);
}

Snapshot Buffer::capture() const { return Snapshot{lines_, cursor_row, cursor_col, state_}; }

void Buffer::record(Snapshot&& s, bool typed) {
  if (undo_stack_.capacity() < UNDO_LIMIT + 1) {
    undo_stack_.reserve(UNDO_LIMIT + 1);
    redo_stack_.reserve(UNDO_LIMIT + 1);
  }
  // `s` is the current text as it was before this edit, against which the
  // step that was newest was last measured.
  if (!undo_stack_.empty()) undo_stack_.back().held_bytes = undo_newest_bytes_;
  undo_bytes_ += undo_newest_bytes_;
  undo_newest_bytes_ = 0;
  undo_stack_.push_back(std::move(s));  // room was made above: cannot fail
  if (undo_stack_.size() > UNDO_LIMIT) {
    undo_bytes_ -= undo_stack_[0].held_bytes;
    undo_stack_.pop_front();
  }
  redo_stack_.clear();
  redo_bytes_ = 0;
  redo_newest_bytes_ = 0;
  typing_run = typed;
}

void Buffer::measure_newest() noexcept {
  undo_newest_bytes_ = undo_stack_.empty() ? 0 : step_bytes(undo_stack_.back(), lines_);
  redo_newest_bytes_ = redo_stack_.empty() ? 0 : step_bytes(redo_stack_.back(), lines_);
}

void Buffer::push_snapshot(bool typed) {
  if (typed && typing_run) return;
  record(capture(), typed);
  measure_newest();
  keep_within_budget();
}

std::size_t Buffer::history_bytes() const noexcept {
  return undo_bytes_ + redo_bytes_ + undo_newest_bytes_ + redo_newest_bytes_ +
         (undo_stack_.capacity() + redo_stack_.capacity()) * sizeof(std::optional<Snapshot>);
}

void Buffer::set_history_budget(std::size_t bytes) {
  history_budget_ = bytes;
  keep_within_budget();
}

void Buffer::drop_oldest_step() noexcept {
  if (undo_stack_.size() > 1) {
    undo_bytes_ -= undo_stack_[0].held_bytes;
  } else {
    undo_newest_bytes_ = 0;
    // A typing run whose step is gone records a new one with its next character.
    typing_run = false;
  }
  undo_stack_.pop_front();
}

void Buffer::drop_farthest_redo_step() noexcept {
  if (redo_stack_.size() > 1) redo_bytes_ -= redo_stack_[0].held_bytes;
  else redo_newest_bytes_ = 0;
  redo_stack_.pop_front();
}

void Buffer::keep_within_budget() noexcept {
  // The oldest steps give way first, then the redo steps farthest from the text.
  while (history_bytes() > history_budget_ && !undo_stack_.empty()) drop_oldest_step();
  while (history_bytes() > history_budget_ && !redo_stack_.empty()) drop_farthest_redo_step();
}

bool Buffer::give_way_for_memory() noexcept {
  if (undo_stack_.empty() && redo_stack_.empty()) return false;
  // Half at a time: a few tries free most of it, without emptying the
  // history for an edit that needed little.
  if (!undo_stack_.empty()) {
    for (std::size_t n = (undo_stack_.size() + 1) / 2; n > 0; --n) drop_oldest_step();
  } else {
    for (std::size_t n = (redo_stack_.size() + 1) / 2; n > 0; --n) drop_farthest_redo_step();
  }
  return true;
}

void Buffer::restore(Snapshot&& s) noexcept {
  lines_ = std::move(s.lines);
  state_ = s.state;
  typing_run = false;
  cursor_row = std::min(s.cursor_row, line_count() - 1);
  cursor_col = std::min(s.cursor_col, line_len(cursor_row));
  ++version_;
}

// Undo and redo move the current text onto the other stack instead of
// copying it: the same as a copy, since shared chunks are never changed.
bool Buffer::undo() {
  if (undo_stack_.empty()) return false;
  Snapshot s = undo_stack_.take_back();
  // The step below the one taken becomes the newest, the newest redo step
  // one of the others.
  if (!undo_stack_.empty()) undo_bytes_ -= undo_stack_.back().held_bytes;
  if (!redo_stack_.empty()) redo_stack_.back().held_bytes = redo_newest_bytes_;
  redo_bytes_ += redo_newest_bytes_;
  mark_dirty(lines_.first_difference(s.lines));
  redo_stack_.push_back(Snapshot{std::move(lines_), cursor_row, cursor_col, state_});  // room is kept
  restore(std::move(s));
  measure_newest();
  keep_within_budget();
  return true;
}

bool Buffer::redo() {
  if (redo_stack_.empty()) return false;
  Snapshot s = redo_stack_.take_back();
  if (!redo_stack_.empty()) redo_bytes_ -= redo_stack_.back().held_bytes;
  if (!undo_stack_.empty()) undo_stack_.back().held_bytes = undo_newest_bytes_;
  undo_bytes_ += undo_newest_bytes_;
  mark_dirty(lines_.first_difference(s.lines));
  undo_stack_.push_back(Snapshot{std::move(lines_), cursor_row, cursor_col, state_});  // room is kept
  restore(std::move(s));
  measure_newest();
  keep_within_budget();
  return true;
}

}  // namespace buffer

#pragma once
// The terminal program's document: lines, cursor, editing operations,
// loading and saving, and the snapshot undo history.
//
// Units: every `row` is a line index; every `col`/`cursor_col` counts
// characters (Unicode scalar values) from the line start, never bytes or
// display cells. Byte offsets stay inside buffer.cpp.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "buffer/file_read.hpp"
#include "buffer/file_stamp.hpp"
#include "buffer/lines.hpp"

namespace buffer {

// What Tab inserts and what Enter adds after an opening brace.
inline constexpr std::string_view INDENT_UNIT = "    ";
// The undo stack never holds more snapshots than this.
inline constexpr std::size_t UNDO_LIMIT = 300;
// Nor more memory beyond the text than this: an edit of an 8 MiB line
// copies that line, so the history keeps the newest steps that fit.
inline constexpr std::size_t HISTORY_BUDGET = 64 * 1024 * 1024;

// One recorded state of the history. `lines` shares its chunks with the
// buffer and other snapshots (copy-on-write), so a snapshot is cheap; it
// still behaves as a full copy because shared chunks are never mutated.
// `state` identifies the text state the snapshot was taken in: restoring it
// makes the buffer unmodified exactly when it is the state last saved.
struct Snapshot {
  Lines lines;
  std::size_t cursor_row = 0;
  std::size_t cursor_col = 0;
  std::uint64_t state = 0;
  // The heap bytes it holds beyond its neighbour on the way to the current
  // text, once that neighbour is another snapshot (the history's own count).
  std::size_t held_bytes = 0;
};

// Snapshots oldest first in a fixed number of slots: both ends in O(1),
// and no allocation once reserved, so that undo and redo cannot fail.
class SnapshotRing {
 public:
  // Only while empty.
  void reserve(std::size_t n) { slots_.resize(n); }
  std::size_t capacity() const { return slots_.size(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Snapshot& operator[](std::size_t i) { return *slots_[(head_ + i) % slots_.size()]; }
  const Snapshot& operator[](std::size_t i) const { return *slots_[(head_ + i) % slots_.size()]; }
  Snapshot& back() { return (*this)[size_ - 1]; }
  const Snapshot& back() const { return (*this)[size_ - 1]; }
  // Requires size() < capacity().
  void push_back(Snapshot&& s) noexcept {
    slots_[(head_ + size_) % slots_.size()].emplace(std::move(s));
    ++size_;
  }
  Snapshot take_back() noexcept {
    auto& slot = slots_[(head_ + size_ - 1) % slots_.size()];
    Snapshot s = std::move(*slot);
    slot.reset();
    --size_;
    return s;
  }
  void pop_front() noexcept {
    slots_[head_].reset();
    head_ = (head_ + 1) % slots_.size();
    --size_;
  }
  void clear() noexcept {
    while (size_ > 0) pop_front();
    head_ = 0;
  }

 private:
  std::vector<std::optional<Snapshot>> slots_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

class Buffer {
 public:
  // One empty line, no path, unmodified.
  Buffer();

  // Reads the whole file with `read_text_file` (a regular file of valid
  // UTF-8, at most MAX_FILE_SIZE bytes) and splits it into lines ("\n" and
  // "\r\n" end a line; a lone "\r" stays in the text).
  static std::expected<Buffer, ReadError> open(const std::filesystem::path& path);

  // A buffer holding `text`, split as `open` splits a file; for callers and
  // tests that have the text at hand.
  static Buffer from_text(std::string_view text,
                          std::optional<std::filesystem::path> path = std::nullopt);

  // Writes the lines joined by "\n" plus a final "\n" to `path`, crash-safely
  // (see file_write.hpp). Fails with "arquivo sem caminho" without a path.
  // On success the current state becomes the saved one; on failure nothing
  // changes. The history is touched only when memory runs short (older
  // steps give way; "memória insuficiente" when that is not enough).
  std::expected<void, std::string> save();

  // The text `save` writes.
  std::string contents() const;

  // Final component of `path`, or "Sem título".
  std::string display_name() const;
  // The whole `path` as text, or "Sem título".
  std::string path_display() const;
  // The two appended to `out`, for text drawn on every frame.
  void append_display_name(std::string& out) const;
  void append_path_display(std::string& out) const;
  // Lower-cased extension of `path`; empty without one.
  std::string extension_lower() const;

  std::size_t line_count() const { return lines_.line_count(); }
  // One line without its terminator. The view is valid until the next
  // change of the text (edit, undo, redo).
  std::string_view line(std::size_t row) const { return lines_.line(row); }
  // Calls f(line) for rows first, first + 1, ... while it returns true.
  template <class F>
  void for_each_line(std::size_t first, F&& f) const {
    lines_.for_each_line(first, std::forward<F>(f));
  }
  // Characters in line `row`.
  std::size_t line_len(std::size_t row) const;
  // The leading spaces and tabs of line `row`.
  std::string_view indent_of(std::size_t row) const;

  // Editing. Each records an undo step first (typed characters in a row
  // share one) and makes the buffer modified, even when the text does not
  // change (Backspace at the very start, Delete at the very end).
  // Without memory for an edit, older steps of the history give way and the
  // edit is tried again; each returns false when even an empty history
  // leaves too little: then the edit is refused whole and the text and
  // cursor are as they were.
  bool insert_char(char32_t c);
  // Each character of `t` as `insert_char`, then ends the typing run; all
  // or nothing. `t` must hold no line break.
  bool insert_text(std::string_view t);
  bool insert_newline();
  // Inserts `t` exactly as given, as one undo step: "\r\n", "\r" and "\n"
  // each break the line, without the indentation Enter adds; tabs stay
  // tabs. The cursor ends after the inserted text. Empty `t` does nothing.
  bool paste(std::string_view t);
  bool backspace();
  bool delete_forward();

  // Moves by `dr` rows and `dc` columns, clamped to the text; with dc == 0
  // the column is only clamped to the new line. Ends the typing run.
  void move_cursor(std::ptrdiff_t dr, std::ptrdiff_t dc);
  // Last row, end of line; leaves the typing run open.
  void move_to_document_end();

  // History. `push_snapshot(true)` inside a typing run records nothing.
  // Throws std::bad_alloc (recording nothing) when out of memory.
  void push_snapshot(bool typed);
  // Restore the previous/next state; false (and no change) when there is
  // none. They only move what is kept, so they need no memory.
  bool undo();
  bool redo();
  std::size_t undo_depth() const { return undo_stack_.size(); }
  std::size_t redo_depth() const { return redo_stack_.size(); }
  // Heap bytes the history holds beyond the current text; after every
  // edit, undo and redo at most the budget (HISTORY_BUDGET unless set),
  // the oldest steps having given way.
  std::size_t history_bytes() const noexcept;
  void set_history_budget(std::size_t bytes);

  // True when the text state differs from the one last saved (or opened).
  // An edit that changes nothing still counts as a new state; undo/redo back
  // to the saved state makes the buffer unmodified again.
  bool modified() const { return state_ != saved_state_; }

  // Grows by at least one on every edit, undo and redo; never repeats.
  std::uint64_t version() const { return version_; }
  // The lowest row whose text may have changed (or moved, when lines were
  // inserted or removed) since the previous call, or since the buffer was
  // made; `NO_ROW` when nothing changed. Meant for the editor view's
  // per-line highlighting cache: rows from the returned one on are stale.
  std::size_t take_first_dirty_row();
  static constexpr std::size_t NO_ROW = static_cast<std::size_t>(-1);

  // Read and set by callers. A caller may place the cursor directly at any
  // valid position (row < line_count(), col <= line_len(row)); that leaves a
  // typing run open. Only the editor view sets the scroll fields.
  std::optional<std::filesystem::path> path;
  std::size_t cursor_row = 0;
  std::size_t cursor_col = 0;
  std::size_t scroll_row = 0;
  std::size_t scroll_col = 0;
  bool typing_run = false;
  // The file as it was when last read or written; none for a text that
  // never came from the disk. Saving over a file that no longer matches it
  // asks first (see `changed_on_disk`).
  std::optional<FileStamp> disk_stamp;

 private:
  Snapshot capture() const;
  void restore(Snapshot&& s) noexcept;
  void clamp_cursor();
  // Runs `change` (which may throw only before it alters anything) as one
  // edit with its undo step; false, and nothing changed, when out of memory.
  template <class F>
  bool edit(bool typed, F&& change);
  // Appends `s` to the undo stack as a new step; the strong guarantee.
  void record(Snapshot&& s, bool typed);
  void mark_dirty(std::size_t row);
  // Bytes an entry holds beyond the state on its way to the current one.
  static std::size_t step_bytes(const Snapshot& s, const Lines& toward) noexcept { return s.lines.bytes_not_in(toward); }
  // Drops the oldest steps (then the farthest redo steps) while over the budget.
  void keep_within_budget() noexcept;
  void drop_oldest_step() noexcept;
  void drop_farthest_redo_step() noexcept;
  // Out of memory: drops the older half of the steps (redo steps when no
  // undo step is left); false when the history was already empty.
  bool give_way_for_memory() noexcept;

  Lines lines_;
  // Oldest first (the front is dropped at the limit). Both have room for
  // UNDO_LIMIT + 1 entries once anything is recorded, so that undo and redo
  // never allocate.
  SnapshotRing undo_stack_;
  SnapshotRing redo_stack_;  // most recent last
  // Sums of step_bytes of every entry but the newest of each stack (whose
  // neighbour is the current text, which edits change in place)...
  std::size_t undo_bytes_ = 0;
  std::size_t redo_bytes_ = 0;
  // ...and the newest entries' own, measured against the text after every
  // change of it, so that a typed character measures once.
  std::size_t undo_newest_bytes_ = 0;
  std::size_t redo_newest_bytes_ = 0;
  void measure_newest() noexcept;
  std::size_t history_budget_ = HISTORY_BUDGET;
  std::uint64_t state_ = 0;
  std::uint64_t saved_state_ = 0;
  std::uint64_t next_state_ = 1;
  std::uint64_t version_ = 0;
  std::size_t dirty_row_ = 0;
};

}  // namespace buffer

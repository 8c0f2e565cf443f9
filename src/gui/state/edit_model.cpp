/*
 * Turns typing, erasing, pasting and caret motions into edits of one document's text that can be
 * undone. Changes of the text go through replace, which has the saved content alter it and then
 * brings the line index, the length and the change marks in step. Around that, edit records a
 * history step or merges it into the newest one, and drops the redo steps. attach comes first,
 * because the offsets and the line index fit only the text it was given.
 */
#include "gui/state/edit_model.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace gui {
namespace {

enum class CharClass { Space, Word, Punct };

// One byte settles the class: the lead byte of a longer UTF-8 sequence is above 0x80, which
// already counts as Word. `byte` must lie below the text's size, so callers test the bounds first.
CharClass class_at(const DocumentText& text, std::size_t byte) {
  const auto c = static_cast<unsigned char>(text[byte]);
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return CharClass::Space;
  // Letters of other scripts are words too; only ASCII punctuation separates.
  if (c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return CharClass::Word;
  return CharClass::Punct;
}

// A byte order mark at the start stays there: no caret position, selection
// or edit reaches before it.
std::size_t text_start(const DocumentText& text) { return text.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

}  // namespace

void EditModel::reset(const DocumentText& text) {
  lines_.rebuild(text.view());
  size_ = text.size();
  caret_ = anchor_ = text_start(text);
  undo_.clear();
  redo_.clear();
  group_open_ = false;
  goal_column_.reset();
  first_changed_ = 0;
  ++revision_;
}

bool EditModel::attach(const DocumentText& text) {
  if (attached_ && text.size() == size_) return false;
  attached_ = true;
  saved_.seen(text);
  reset(text);
  return true;
}

std::pair<std::size_t, std::size_t> EditModel::selection() const { return std::minmax(caret_, anchor_); }

std::string_view EditModel::selected(const DocumentText& text) const {
  const auto [from, to] = selection();
  return text.view(from, to);
}

LineColumn EditModel::line_column(const DocumentText& text) const {
  const std::size_t line = lines_.line_of(caret_);
  // The first line is counted from after the mark: with one in front, a caret at byte 3 has 0
  // characters before it and so column 1.
  return {line + 1, count(chars_between(text, std::max(lines_.start(line), text_start(text)), caret_)) + 1};
}

// The text itself changes inside saved_.replace, which has to copy the old bytes first. size_ is
// read after that, or attach would find another length and drop the history. The line of `byte` is
// the same before and after, as line starts up to `byte` do not move.
void EditModel::replace(DocumentText& text, std::size_t byte, std::size_t removed, std::string_view inserted) {
  first_changed_ = std::min(first_changed_, lines_.line_of(byte));
  saved_.replace(text, byte, removed, inserted);
  lines_.replaced(byte, removed, inserted);
  size_ = text.size();
  ++revision_;
}

bool EditModel::merge(const Edit& e) {
  if (!group_open_ || undo_.empty() || e.kind == Kind::Other) return false;
  Edit& last = undo_.back();
  if (last.kind != e.kind) return false;
  // Typing "a" at byte 5 and "b" at 6 joins, since 6 == 5 + 1. The bytes are not copied here: undo
  // reads them from the text.
  if (e.kind == Kind::Typed && e.removed_size == 0 && e.byte == last.byte + last.inserted_size) {
    last.inserted_size += e.inserted_size;
  } else if (e.kind == Kind::Erased && e.byte + e.removed_size == last.byte) {
    // Backspace walks left, so the new bytes go in front: "c" erased at 5, then "b" at 4, gives 4
    // + 1 == 5 and one step at 4 holding "bc".
    last.held.insert(0, e.held);
    last.removed_size += e.removed_size;
    last.byte = e.byte;
  } else if (e.kind == Kind::Erased && e.byte == last.byte) {
    // Delete keeps its offset while the text closes up, so the new bytes belong after those held.
    last.held += e.held;
    last.removed_size += e.removed_size;
  } else {
    return false;
  }
  last.caret_after = e.caret_after;
  return true;
}

void EditModel::edit(DocumentText& text, std::size_t byte, std::size_t removed, std::string_view inserted, Kind kind) {
  // Built before the text changes: the removed bytes can be copied only now, and caret and anchor
  // are still the ones undo has to restore.
  Edit e{byte, removed, inserted.size(), text.substr(byte, removed), caret_, anchor_, byte + inserted.size(), kind};
  replace(text, byte, removed, inserted);
  caret_ = anchor_ = e.caret_after;
  goal_column_.reset();
  redo_.clear();
  if (!merge(e)) undo_.push_back(std::move(e));
  // Set after merge, which has to know whether the step before this one was still open.
  group_open_ = kind != Kind::Other;
}

void EditModel::type(DocumentText& text, std::string_view s) {
  if (s.empty()) return;
  const auto [from, to] = selection();
  // Replacing a selection starts a new step, so undo brings the selection back whole.
  if (from != to) group_open_ = false;
  edit(text, from, to - from, s, Kind::Typed);
}

void EditModel::line_break(DocumentText& text) {
  // Only the first "\n" decides: "a\r\nb\nc" gets "\r\n" wherever the caret is, and a text without
  // a break gets "\n".
  const std::size_t lf = text.find('\n');
  const bool crlf = lf != std::string::npos && lf > 0 && text[lf - 1] == '\r';
  group_open_ = false;
  const auto [from, to] = selection();
  edit(text, from, to - from, crlf ? "\r\n" : "\n", Kind::Other);
}

void EditModel::paste(DocumentText& text, std::string_view bytes) {
  // Only valid UTF-8 enters the text, or the file could not be read back;
  // a NUL is a character like any other.
  insert(text, text::to_valid_utf8(bytes));
}

void EditModel::insert(DocumentText& text, std::string_view s) {
  const auto [from, to] = selection();
  if (from == to && s.empty()) return;
  group_open_ = false;
  edit(text, from, to - from, s, Kind::Other);
}

void EditModel::erase_selection(DocumentText& text) {
  if (!has_selection()) return;
  insert(text, {});
}

void EditModel::erase_back(DocumentText& text) {
  if (has_selection()) return erase_selection(text);
  if (caret_ <= text_start(text)) return;
  const std::size_t from = prev_char(text, caret_);
  edit(text, from, caret_ - from, {}, Kind::Erased);
}

void EditModel::erase_forward(DocumentText& text) {
  if (has_selection()) return erase_selection(text);
  if (caret_ >= text.size()) return;
  const std::size_t to = next_char(text, caret_);
  edit(text, caret_, to - caret_, {}, Kind::Erased);
}

void EditModel::set_caret(const DocumentText& text, std::size_t byte, bool extend) {
  caret_ = std::clamp(byte, text_start(text), text.size());
  if (!extend) anchor_ = caret_;
  anchor_ = std::max(anchor_, text_start(text));
  group_open_ = false;
  goal_column_.reset();
}

// Works out a target byte from the old caret and leaves the clamping to set_caret, so LineStart
// and DocStart may aim at byte 0 even before a mark. `count` is read for Up and Down only.
void EditModel::move(const DocumentText& text, Motion m, bool extend, std::size_t count) {
  // Without Shift, Left and Right first collapse a selection to its side.
  if (!extend && has_selection() && (m == Motion::Left || m == Motion::Right)) {
    const auto [from, to] = selection();
    set_caret(text, m == Motion::Left ? from : to, false);
    return;
  }
  const std::size_t line = lines_.line_of(caret_);
  std::size_t to = caret_;
  std::optional<Chars> goal;
  switch (m) {
    case Motion::Left:
      to = prev_char(text, caret_);
      break;
    case Motion::Right:
      to = next_char(text, caret_);
      break;
    // Crosses white space first, then one run of a single class: in "foo  bar" from byte 5 it goes
    // to 3, then to 0. Line breaks are white space here, so the motion crosses lines.
    case Motion::WordLeft:
      while (to > 0 && class_at(text, prev_char(text, to)) == CharClass::Space) to = prev_char(text, to);
      if (to > 0) {
        const CharClass c = class_at(text, prev_char(text, to));
        while (to > 0 && class_at(text, prev_char(text, to)) == c) to = prev_char(text, to);
      }
      break;
    case Motion::WordRight:
      if (to < text.size()) {
        const CharClass c = class_at(text, to);
        if (c != CharClass::Space)
          while (to < text.size() && class_at(text, to) == c) to = next_char(text, to);
      }
      while (to < text.size() && class_at(text, to) == CharClass::Space) to = next_char(text, to);
      break;
    case Motion::LineStart:
      to = lines_.start(line);
      break;
    case Motion::LineEnd:
      to = lines_.content_end(text, line);
      break;
    case Motion::DocStart:
      to = 0;
      break;
    case Motion::DocEnd:
      to = text.size();
      break;
    case Motion::Up:
    case Motion::Down: {
      // Measured only when no run of Up and Down is under way. Going from column 10 through a line
      // of 4 characters stops at its end, yet a longer line after it gets the old column back.
      goal = goal_column_ ? *goal_column_ : chars_between(text, lines_.start(line), caret_);
      std::size_t target = line;
      if (m == Motion::Up) {
        if (line == 0) {
          to = 0;
          break;
        }
        target = line >= count ? line - count : 0;
      } else {
        if (line + 1 >= lines_.count()) {
          to = text.size();
          break;
        }
        target = std::min(line + count, lines_.count() - 1);
      }
      to = byte_after_chars(text, std::max(lines_.start(target), text_start(text)), *goal,
                            lines_.content_end(text, target));
      break;
    }
  }
  // set_caret clears the goal column, so it is stored afterwards; for motions other than Up and
  // Down `goal` is empty, which ends the run.
  set_caret(text, to, extend);
  goal_column_ = goal;
}

void EditModel::select_all(const DocumentText& text) {
  anchor_ = text_start(text);
  caret_ = text.size();
  group_open_ = false;
  goal_column_.reset();
}

void EditModel::select_word(const DocumentText& text, std::size_t byte) {
  byte = std::min(byte, text.size());
  std::size_t from = byte;
  std::size_t to = byte;
  // At a line's end, the word before the caret.
  const bool at_end = byte == text.size() || text[byte] == '\n' || text[byte] == '\r';
  // On an empty line the probe falls on a line break, and the check below then leaves the
  // selection empty.
  const std::size_t probe = at_end ? (byte > 0 ? prev_char(text, byte) : byte) : byte;
  if (probe < text.size() && text[probe] != '\n' && text[probe] != '\r') {
    const CharClass c = class_at(text, probe);
    from = probe;
    while (from > 0 && text[prev_char(text, from)] != '\n' && class_at(text, prev_char(text, from)) == c)
      from = prev_char(text, from);
    to = probe;
    while (to < text.size() && text[to] != '\n' && text[to] != '\r' && class_at(text, to) == c) to = next_char(text, to);
  }
  anchor_ = std::max(from, text_start(text));
  caret_ = std::max(to, anchor_);
  group_open_ = false;
  goal_column_.reset();
}

bool EditModel::undo(DocumentText& text) {
  if (undo_.empty()) return false;
  Edit e = std::move(undo_.back());
  undo_.pop_back();
  // Read before replace takes these bytes out, because redo will need them: a step that typed "xy"
  // over "a" goes from holding "a" to holding "xy".
  std::string inserted = text.substr(e.byte, e.inserted_size);
  replace(text, e.byte, e.inserted_size, e.held);
  e.held.swap(inserted);  // a move would keep the larger buffer
  caret_ = e.caret_before;
  anchor_ = e.anchor_before;
  redo_.push_back(std::move(e));
  group_open_ = false;
  goal_column_.reset();
  return true;
}

bool EditModel::redo(DocumentText& text) {
  if (redo_.empty()) return false;
  Edit e = std::move(redo_.back());
  redo_.pop_back();
  std::string removed = text.substr(e.byte, e.removed_size);
  replace(text, e.byte, e.removed_size, e.held);
  e.held.swap(removed);
  caret_ = anchor_ = e.caret_after;
  undo_.push_back(std::move(e));
  group_open_ = false;
  goal_column_.reset();
  return true;
}

std::size_t EditModel::history_bytes() const {
  std::size_t n = 0;
  for (const auto* steps : {&undo_, &redo_})
    for (const Edit& e : *steps) n += e.held.capacity();
  return n;
}

// Taking the mark also clears it: NO_LINE is the largest value, so the next std::min in replace
// yields the line edited.
std::size_t EditModel::take_first_changed_line() { return std::exchange(first_changed_, NO_LINE); }

}  // namespace gui

#pragma once
// The code field's model of one document: caret and selection anchor (byte
// offsets), the line index, the undo history and the change marks the
// highlighting and the modified flag read. It edits the document's text,
// one string, in place; nothing here knows ImGui.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/state/line_index.hpp"
#include "gui/state/saved_text.hpp"
#include "gui/state/text_units.hpp"

namespace gui {

enum class Motion { Left, Right, WordLeft, WordRight, LineStart, LineEnd, DocStart, DocEnd, Up, Down };

// Where the caret is, for people: 1-based, the column counted in characters.
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

// A byte order mark at the start of the text is part of it but not of what
// is edited: the caret's first position is after it, and no motion,
// selection or edit moves or removes it.
class EditModel {
 public:
  static constexpr std::size_t NO_LINE = static_cast<std::size_t>(-1);

  // Binds the model to the document's text: the line index is made on the
  // first call and again, with the history dropped, if the text was
  // replaced behind the field's back (its length no longer matches; the
  // text then counts as modified until it is marked saved).
  // True when it (re)built everything.
  bool attach(std::string_view text);

  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool has_selection() const { return caret_ != anchor_; }
  std::pair<std::size_t, std::size_t> selection() const;
  std::string_view selected(std::string_view text) const;
  const LineIndex& lines() const { return lines_; }
  LineColumn line_column(std::string_view text) const;
  // Bumped by every change of the text.
  std::uint64_t revision() const { return revision_; }

  // Typed text replaces the selection; consecutive typing is one undo step.
  void type(std::string& text, std::string_view s);
  // A line break in the text's own convention ("\r\n" when its first line ends so).
  void line_break(std::string& text);
  // Pasted or otherwise inserted text: one undo step of its own.
  void insert(std::string& text, std::string_view s);
  // Pasted bytes, which may be anything: ill-formed UTF-8 becomes U+FFFD,
  // everything else (a NUL too) is inserted as it is.
  void paste(std::string& text, std::string_view bytes);
  void erase_back(std::string& text);
  void erase_forward(std::string& text);
  // Removes the selection (cut); nothing when there is none.
  void erase_selection(std::string& text);

  void move(std::string_view text, Motion m, bool extend, std::size_t count = 1);
  void set_caret(std::string_view text, std::size_t byte, bool extend);
  void select_all(std::string_view text);
  // The run of word characters, of spaces or of punctuation around `byte`.
  void select_word(std::string_view text, std::size_t byte);

  bool undo(std::string& text);
  bool redo(std::string& text);

  // The lowest line changed since the last call, or NO_LINE.
  std::size_t take_first_changed_line();

  // Exact, yet cheap: against the saved content that every edit here
  // keeps track of.
  bool is_modified(std::string_view text) const { return saved_.differs(text); }
  // The text as it is now was read from or written to the file.
  void mark_saved(std::string_view text) { saved_.mark(text); }
  const SavedText& saved() const { return saved_; }

 private:
  enum class Kind { Typed, Erased, Other };
  struct Edit {
    std::size_t byte = 0;
    std::string removed;
    std::string inserted;
    std::size_t caret_before = 0;
    std::size_t anchor_before = 0;
    std::size_t caret_after = 0;
    Kind kind = Kind::Other;
  };

  void edit(std::string& text, std::size_t byte, std::size_t removed, std::string_view inserted, Kind kind);
  void replace(std::string& text, std::size_t byte, std::size_t removed, std::string_view inserted);
  bool merge(const Edit& e);
  void reset(std::string_view text);

  bool attached_ = false;
  std::size_t size_ = 0;  // the text's length as last edited here
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::optional<Chars> goal_column_;  // kept across Up/Down moves
  LineIndex lines_;
  std::vector<Edit> undo_;
  std::vector<Edit> redo_;
  bool group_open_ = false;
  std::uint64_t revision_ = 0;
  std::size_t first_changed_ = NO_LINE;
  SavedText saved_;
};

}  // namespace gui

#pragma once
// The code field's model of one document: caret and selection anchor (byte
// offsets), the line index, the undo history and the change marks the
// highlighting and the modified flag read. It edits the document's text
// in place; nothing here knows ImGui.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/state/document_text.hpp"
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
  bool attach(const DocumentText& text);

  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool has_selection() const { return caret_ != anchor_; }
  std::pair<std::size_t, std::size_t> selection() const;
  std::string_view selected(const DocumentText& text) const;
  const LineIndex& lines() const { return lines_; }
  LineColumn line_column(const DocumentText& text) const;
  // Bumped by every change of the text.
  std::uint64_t revision() const { return revision_; }

  // Typed text replaces the selection; consecutive typing is one undo step.
  void type(DocumentText& text, std::string_view s);
  // A line break in the text's own convention ("\r\n" when its first line ends so).
  void line_break(DocumentText& text);
  // Pasted or otherwise inserted text: one undo step of its own.
  void insert(DocumentText& text, std::string_view s);
  // Pasted bytes, which may be anything: ill-formed UTF-8 becomes U+FFFD,
  // everything else (a NUL too) is inserted as it is.
  void paste(DocumentText& text, std::string_view bytes);
  void erase_back(DocumentText& text);
  void erase_forward(DocumentText& text);
  // Removes the selection (cut); nothing when there is none.
  void erase_selection(DocumentText& text);

  void move(const DocumentText& text, Motion m, bool extend, std::size_t count = 1);
  void set_caret(const DocumentText& text, std::size_t byte, bool extend);
  void select_all(const DocumentText& text);
  // The run of word characters, of spaces or of punctuation around `byte`.
  void select_word(const DocumentText& text, std::size_t byte);

  bool undo(DocumentText& text);
  bool redo(DocumentText& text);

  // The lowest line changed since the last call, or NO_LINE.
  std::size_t take_first_changed_line();

  // Exact, yet cheap: against the saved content that every edit here
  // keeps track of.
  bool is_modified(const DocumentText& text) const { return saved_.differs(text); }
  // The text as it is now was read from or written to the file.
  void mark_saved(const DocumentText& text) { saved_.mark(text); }
  const SavedText& saved() const { return saved_; }
  // Bytes the undo and redo steps hold: what the history costs beside the text.
  std::size_t history_bytes() const;

 private:
  enum class Kind { Typed, Erased, Other };
  // One step of the history. Of the bytes it removed and inserted it keeps
  // only those the text lacks: the removed ones while it can be undone, the
  // inserted ones once it was (the others are in the text, and are read
  // from it when the step is taken back or again). A whole-text
  // replacement undone thus leaves no second copy of the text behind.
  struct Edit {
    std::size_t byte = 0;
    std::size_t removed_size = 0;
    std::size_t inserted_size = 0;
    std::string held;
    std::size_t caret_before = 0;
    std::size_t anchor_before = 0;
    std::size_t caret_after = 0;
    Kind kind = Kind::Other;
  };

  void edit(DocumentText& text, std::size_t byte, std::size_t removed, std::string_view inserted, Kind kind);
  void replace(DocumentText& text, std::size_t byte, std::size_t removed, std::string_view inserted);
  bool merge(const Edit& e);
  void reset(const DocumentText& text);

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

#pragma once
// The process-wide highlighter: the built-in grammar set and the theme
// base16-ocean.dark, grammar choice by extension, and styled runs for lines
// or whole texts.
#include <cstddef>
#include <ctime>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/theme.hpp"

namespace highlight {

struct SpanStyle {
  Rgba foreground;
  Rgba background;
  std::uint8_t font = 0;  // FONT_BOLD | FONT_UNDERLINE | FONT_ITALIC
  friend bool operator==(const SpanStyle&, const SpanStyle&) = default;
};

struct StyledSpan {
  SpanStyle style;
  std::string text;
};

// A run of one line as byte offsets into the text given.
struct StyledRun {
  std::size_t start = 0;
  std::size_t end = 0;
  SpanStyle style;
};

class StateFrame;

// The parsing state between two lines: immutable, cheap to copy (a shared
// pointer), and equal for two lines exactly when the next line would
// tokenize alike from either, so front ends may keep one per line.
class LineState {
 public:
  LineState() = default;
  friend bool operator==(const LineState& a, const LineState& b);
  // Rules open at the end of the line (0 before the first line).
  std::size_t depth() const;

 private:
  friend class Highlighter;
  std::size_t grammar_ = 0;  // index into grammar_set()
  std::shared_ptr<const StateFrame> stack_;
};

struct HighlightedLine {
  std::optional<std::vector<StyledRun>> runs;  // nullopt: highlighting failed on this line
  LineState next;                              // unchanged after a failed line
  bool complete = true;                        // false: runs cover a prefix, `next` is unset
  std::size_t resumed_at = 0;                  // runs start here (a long line taken up again)
  // Not complete for want of work: a search ran past the search budget, or
  // the work budget ran out between two searches. The runs are exact as
  // far as they go.
  bool over_budget = false;
  bool paused = false;
  unsigned long steps = 0;  // the work done (RegexPool::steps), with budgets given
};

// What one call may spend, in backtracking steps (each position a search
// tries counting one): a cap on each search, and on all of them together,
// checked between searches (0: none); and the process's CPU time
// (std::clock) past which no search is begun (0: none).
struct WorkBudget {
  unsigned long search = 0;
  unsigned long total = 0;
  std::clock_t cpu_until = 0;
};

// What tokenizing a long line leaves for taking it up again inside the line
// after an edit, or when more of it is drawn (see Highlighter::highlight_line).
class LongLineResume {
 public:
  LongLineResume();
  ~LongLineResume();
  LongLineResume(LongLineResume&&) noexcept;
  LongLineResume& operator=(LongLineResume&&) noexcept;
  // Forgets it all: for a line tokenized from another state, it holds for no text.
  void clear();

 private:
  friend class Highlighter;
  struct Points;
  std::unique_ptr<Points> points_;
};

class Highlighter {
 public:
  Rgba default_foreground;
  Rgba default_background;

  // The grammar for a lower-cased extension, as an index into grammar_set().
  std::size_t find_grammar(std::string_view lowered_ext) const;
  std::string_view syntax_name(std::string_view lowered_ext) const;

  // One span list per line for the first n lines; an empty list marks a line
  // on which highlighting failed.
  std::vector<std::vector<StyledSpan>> highlight_lines(std::string_view lowered_ext, std::span<const std::string> lines,
                                                       std::size_t n) const;
  // One span list for the whole text, cut after each "\n".
  std::vector<StyledSpan> highlight_text(std::string_view lowered_ext, std::string_view text) const;

  // The line tokenizer for front ends that cache per line: the state before the
  // first line of a file, then one line at a time (with its "\n"; one is
  // assumed when missing). Runs cover the given text.
  LineState initial_state(std::string_view lowered_ext) const;
  HighlightedLine highlight_line(const LineState& state, std::string_view line) const;
  // The same runs as far as byte `through` at least, tokenizing no further
  // than needed for them (what a long line shows of itself); the result is
  // not `complete` when it stopped before the line's end.
  HighlightedLine highlight_line(const LineState& state, std::string_view line, std::size_t through) const;
  // The whole line within `budget`: past it the runs cover the prefix
  // done, `over_budget` or `paused` set, and nothing is kept to go on with.
  HighlightedLine highlight_line(const LineState& state, std::string_view line, WorkBudget budget) const;
  // The same for a long line drawn again and again and edited between:
  // taken up at the last point in `resume` that still holds for `line`,
  // `resume` being what the call before left on `old_line` from the same
  // state (or empty), and leaving its own there. Runs start at `resumed_at`;
  // those before it are the call before's. Within `budget`, a line that
  // needs more stops at the point reached and keeps a point there: the
  // next call with the same text goes on from it.
  HighlightedLine highlight_line(const LineState& state, std::string_view line, std::size_t through,
                                 std::string_view old_line, LongLineResume& resume, WorkBudget budget = {}) const;

  // A fresh highlighter, built as highlighter() builds the process-wide one
  // (for measurements; the programs use highlighter()).
  static Highlighter build();

  struct Engine;

 private:
  Highlighter() = default;
  std::shared_ptr<Engine> engine_;
};

// Built on the first call, once even when several threads ask at once.
const Highlighter& highlighter();

}  // namespace highlight

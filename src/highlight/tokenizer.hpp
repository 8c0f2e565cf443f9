#pragma once
// The line tokenizer: walks one line with the rule stack left by the line
// before it and yields scope tokens and the stack for the next line. It knows
// scopes only; their styles come with them from the scope stacks.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include "highlight/result.hpp"
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/grammar.hpp"
#include "highlight/rule.hpp"
#include "highlight/scope_stack.hpp"

namespace highlight {

// One frame of the rule stack. Frames are never changed once made, so a stack
// is shared freely between lines; equal stacks mean the next line tokenizes alike.
class StateFrame : public std::enable_shared_from_this<StateFrame> {
 public:
  using Ptr = std::shared_ptr<const StateFrame>;
  StateFrame(Ptr parent, RuleId rule, bool is_while, int enter_pos, int anchor_pos, std::uint64_t serial,
             bool begin_captured_eol, std::shared_ptr<const std::string> end_rule, ScopeStackPtr name_scopes,
             ScopeStackPtr content_scopes);
  ~StateFrame();
  StateFrame(const StateFrame&) = delete;
  StateFrame& operator=(const StateFrame&) = delete;

  const Ptr& parent() const { return parent_; }
  RuleId rule() const { return rule_; }
  std::uint32_t depth() const { return depth_; }
  bool begin_captured_eol() const { return begin_captured_eol_; }
  const std::shared_ptr<const std::string>& end_rule() const { return end_rule_; }
  const ScopeStackPtr& name_scopes() const { return name_scopes_; }
  const ScopeStackPtr& content_scopes() const { return content_scopes_; }
  // Positions on the line being tokenized (by its serial); a frame from an earlier line has none (-1).
  int enter_pos(std::uint64_t serial) const { return serial == serial_ ? enter_pos_ : -1; }
  int anchor_pos(std::uint64_t serial) const { return serial == serial_ ? anchor_pos_ : -1; }

  // The nearest begin/while frame at or below this one, if any: each line
  // checks their conditions first, without walking the whole stack.
  const StateFrame* while_frame() const { return while_frame_; }

  static bool equal(const StateFrame* a, const StateFrame* b);

 private:
  mutable Ptr parent_;  // mutable only for the destructor's unlinking
  RuleId rule_;
  std::uint32_t depth_;
  int enter_pos_;
  int anchor_pos_;
  std::uint64_t serial_;  // of the tokenizing of a line that made it
  bool begin_captured_eol_;
  std::shared_ptr<const std::string> end_rule_;  // end/while source with back-references resolved
  ScopeStackPtr name_scopes_;
  ScopeStackPtr content_scopes_;
  const StateFrame* while_frame_;  // kept alive through parent_
};

struct Token {
  std::size_t start = 0;  // bytes
  std::size_t end = 0;
  ScopeStackPtr scopes;
};

struct TokenizedLine {
  std::vector<Token> tokens;  // cover the line, in order
  StateFrame::Ptr state;      // for the next line
  bool complete = true;       // false: tokens cover a prefix only, and `state` is unset
  // Why a prefix only (neither: `through` was reached): the work given ran
  // out between two searches, or one search ran past its budget. The
  // tokens are exact as far as they go.
  bool paused = false;
  bool over_budget = false;
};

// A search of a long line that read far past where it started (a look-ahead
// to the line's end, say). Held to what it read, every later point would
// hold for no edit after it; instead it is kept, to be made again on the
// edited text (far_searches_holding).
struct FarSearch {
  RuleId rule = NO_RULE;                        // whose pattern list (with
  std::shared_ptr<const std::string> end_rule;  // its end as the frame had it)
  int start = 0;
  std::size_t read_end = 0;  // as ResumePoint's
  // Where only some of its tries read far (the rest of it did not), those
  // are made again alone; else the whole search is.
  std::vector<RegexPool::FarTry> tries;
  bool allow_a = false;
  bool allow_g = false;
  bool found = false;
  int pattern = -1;
  std::vector<Capture> captures;
};

// Where a line's text changed: bytes [at, old_end) of the old text are
// [at, new_end) of the new one, and those around them are the same.
struct LineEdit {
  std::size_t at = 0;
  std::size_t old_end = 0;
  std::size_t new_end = 0;
};

// A place inside a line where tokenizing it can be taken up again: the
// state between two matches, and how far the searches before it read. It
// holds for another text of the line, from the same state before the line,
// whose bytes before `read_end` are the same, and on which the first
// `far_before` far searches find the same.
struct ResumePoint {
  std::size_t done = 0;      // tokens cover the line up to here
  std::size_t read_end = 0;  // nothing at or past it was read to get here,
  // except that these were found absent from before read_end to the line's end
  std::vector<RegexPool::Absent> absent;
  std::size_t far_before = 0;  // far searches made before it
  int line_pos = 0;
  int anchor = -1;
  bool is_first_line = false;
  std::uint64_t serial = 0;  // the frames made on the line keep their positions under it
  StateFrame::Ptr stack;
};

// Where resume points are kept while a long line is tokenized, and how far apart.
struct ResumeLog {
  std::vector<ResumePoint>* points = nullptr;
  std::size_t every = 256;  // bytes
  // Far searches go here (from the resumed point's `far_before` on) rather
  // than into the points' reads, when set.
  std::vector<FarSearch>* far_searches = nullptr;
  std::size_t far_reach = 1024;  // bytes past its start a far search reads
  // The line's text id (SearchText) when not a fresh one: searches of the
  // same text and range made just before (far_searches_holding's) leave
  // their scanners' knowledge of it to these.
  std::uint64_t text_id = 0;
  // Where the pool's step count (RegexPool::steps) pauses the line's own
  // run, between two searches (0: never). With points kept, one is made
  // where it pauses, to take the tokenizing up again there.
  unsigned long work_until = 0;
  // The same for the process's CPU time (std::clock; 0: never), read
  // every few thousand steps.
  std::clock_t cpu_until = 0;
};

// Tokenizes `line`, which should end with "\n" (one is assumed when it does not:
// tokens then cover only the text given). `state` null means the grammar's first
// line. Fails (with a message) when a pattern does not compile or Oniguruma
// gives up on the line.
Result<TokenizedLine> tokenize_line(Grammar& grammar, const StateFrame::Ptr& state,
                                                        std::string_view line);
// The same tokens as far as byte `through` at least: tokenizing stops at the
// first match found that starts at or past it (the text before that match
// lies in the scopes open there, as it would in the whole line). When it
// stops before the line's end, the result is not `complete`.
Result<TokenizedLine> tokenize_line(Grammar& grammar, const StateFrame::Ptr& state, std::string_view line,
                                    std::size_t through);
// The same, taken up at `from` (null: at the line's start) with tokens from
// from->done on, and appending resume points to `log` as it goes. The line
// must be valid UTF-8 ending in "\n" for points to be kept.
Result<TokenizedLine> tokenize_line(Grammar& grammar, const StateFrame::Ptr& state, std::string_view line,
                                    std::size_t through, const ResumePoint* from, ResumeLog log);

// How many of `log`'s searches, made in order on an older text of the line,
// find the same on `line` (a valid UTF-8 line ending in "\n"), positions
// past the edit moved with it. Those are brought to the new positions.
// `text` gives the line's id and range as the tokenizing after will.
std::size_t far_searches_holding(Grammar& grammar, const SearchText& text, std::span<FarSearch> log, LineEdit edit);

// How many of `points`, made in order on `old_line` from one state (with
// `far_searches`, the far searches made meanwhile), hold for `line`, a new
// text of that line from the same state: the last of them is where its
// tokenizing is taken up again, and none means from the line's start. A
// point holds when the searches before it read no byte that changed, what
// they found absent stays absent, and the far searches before it find the
// same on the new text (those are brought to its positions). `line` is
// searched with its id and range as the tokenizing after will search it.
std::size_t points_holding(Grammar& grammar, std::span<const ResumePoint> points, std::span<FarSearch> far_searches,
                           std::string_view old_line, const SearchText& line);

}  // namespace highlight

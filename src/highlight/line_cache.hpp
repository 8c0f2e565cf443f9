#pragma once
// Highlighting of the lines a front end shows, without re-tokenizing the
// document from its first line on every frame.
//
// One LineCache per open document. It reads the text through a LineSource,
// is told of changes by `edited`, and gives the runs of the lines asked
// for, exactly as highlighting the whole text from line 0 would; only the
// work differs.
//
// Lines are kept in blocks of up to a few dozen lines or a few kilobytes.
// Every block keeps the state at its start and end and a hash of its text,
// so memory grows with the number of blocks, not with lines times states.
// The blocks drawn recently are also kept line by line (each line's end
// state, text hash and runs, packed into a few bytes), so that drawing them
// again costs no tokenizing and an edit re-tokenizes from its line only
// until a line ends in the state the cache already had after it; other
// blocks are tokenized again when drawn. Runs of identical lines in the
// same state (a file of empty lines) are tokenized once.
#include <cstddef>
#include <ctime>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/highlighter.hpp"

namespace highlight {

// A document's text as lines, as the cache reads it.
//
// line(i) is line i without its "\n"; a "\r" before that "\n" stays part of
// the line. The cache gives the tokenizer each line followed by "\n", so a
// text with "\r\n" endings colours as highlight_text colours the whole text,
// and a text kept without "\r" (the terminal buffer) as highlight_lines
// colours its lines. A last line without a "\n" colours as if it had one,
// which is what the tokenizer assumes for it anyway.
//
// The views must stay valid for the length of one LineCache::runs call.
class LineSource {
 public:
  virtual std::size_t line_count() const = 0;
  virtual std::string_view line(std::size_t i) const = 0;
  // Calls f(line) for lines first, first + 1, ... while it returns true and
  // lines remain. Sources that reach a line faster from the one before it
  // may do better than this, which calls line() for each.
  virtual void for_each_line(std::size_t first, const std::function<bool(std::string_view)>& f) const {
    for (std::size_t i = first; i < line_count(); ++i)
      if (!f(line(i))) return;
  }

 protected:
  ~LineSource() = default;
};

// The styled runs of one line as byte offsets into the line's text followed
// by "\n" (so the last run may end one byte past the text); nullopt where
// the highlighter failed on that line, or where its colours are not known
// yet (drawn plain either way).
using LineRuns = std::optional<std::vector<StyledRun>>;

// The style of the part of a line past the point its colours are known to:
// the default foreground on no background, which no theme colour is (they
// are opaque).
SpanStyle uncoloured_style();

class LineCache {
 public:
  enum class Mode {
    Cached,
    // Every call highlights from line 0, as if nothing were kept; for
    // measuring and for checking that the cache changes nothing.
    FromLineZero,
  };

  // How much is kept. The defaults suit files up to the editors' 8 MiB
  // limit; tests use tiny ones to exercise what happens at the edges.
  struct Limits {
    // Blocks made while reading on end at this many lines or bytes,
    // whichever comes first; one that edits grew past twice the lines is
    // cut up when next tokenized.
    std::size_t block_lines = 64;
    std::size_t block_bytes = 8192;
    // Blocks kept line by line, those drawn last first: some 130 000 lines
    // (a file of ordinary code of a few MiB whole) at a few dozen bytes
    // each. Past that only the states at the blocks' ends are kept.
    std::size_t per_line_blocks = 2048;
    // Blocks tokenized only to reach the lines drawn (a jump to the end of
    // a large file) are kept line by line only while fewer than this many
    // are: the jump keeps the states at block ends, not every line's runs.
    std::size_t unseen_per_line_blocks = 32;
    // Backtracking steps each search of a long line drawn in part may take
    // in one frame (some tens of milliseconds), and at most when the front
    // end lets the work go on between frames; 0: no cap. A line whose
    // searches need more is drawn uncoloured: its colours are never guessed.
    unsigned long search_budget = 1'000'000;
    unsigned long search_budget_most = 2'000'000;
    // CPU time and steps all the tokenizing of one call may take,
    // checked between searches; 0: no cap. A line left unfinished is
    // drawn uncoloured from the point reached, with every line below it,
    // and the next call goes on from that point. The editors cap time
    // (frame_limits); tests cap steps, which do not depend on the machine.
    double frame_cpu_ms = 0;
    unsigned long frame_work = 0;
    // Steps one line may take in all (a second or a few) before it is left
    // uncoloured, and the lines below it; each edit of it then gives it one
    // more call. 0: no cap.
    unsigned long line_work_most = 100'000'000;
  };

  // What the editors' frames use: a frame's colours take at most some tens
  // of milliseconds of CPU, the rest being done between frames. Enough for
  // an ordinary long line whole (a 100 KB C initializer takes some 30 ms),
  // which would otherwise show uncoloured for a frame at each key.
  static Limits frame_limits() {
    Limits limits;
    limits.frame_cpu_ms = 50.0;
    return limits;
  }

  // `lowered_ext` chooses the grammar, as Highlighter::find_grammar does.
  explicit LineCache(std::string_view lowered_ext = {}, Mode mode = Mode::Cached) : LineCache(lowered_ext, mode, Limits{}) {}
  LineCache(std::string_view lowered_ext, Mode mode, Limits limits);

  // The text changed at line `first_changed_line` or after it (lines
  // inserted or removed count as a change there). Several edits may be
  // reported between two calls of runs(); the line count is read from the
  // source then. Lines after the first changed one need not be exact: any
  // line whose text differs from what was cached is found by its hash, but
  // the cache is quickest when lines inserted or removed sit right after
  // `first_changed_line`, as they do for an edit at one place.
  void edited(std::size_t first_changed_line);

  // Chooses the grammar again (a save under a new name); drops everything
  // kept when it differs.
  void set_extension(std::string_view lowered_ext);
  // Drops everything kept (the whole text was replaced).
  void clear();

  // The runs of lines [first, last) of `lines` (clamped to its line count),
  // one entry per line; valid until the next call.
  const std::vector<LineRuns>& runs(const LineSource& lines, std::size_t first, std::size_t last);
  // The same for a frame that draws of line first + i only its first
  // drawn[i] bytes (0: nothing of it). Each line's runs then cover at least
  // the bytes drawn, maybe no more: a long line is tokenized only as far as
  // it is drawn, unless a line drawn below it needs the state after it.
  const std::vector<LineRuns>& runs(const LineSource& lines, std::size_t first, std::size_t last,
                                    std::span<const std::size_t> drawn);

  // Whether the last call left a line drawn uncoloured for want of work,
  // and calling again goes on with it.
  bool pending() const { return pending_; }
  // Lets the next call of runs() (the same frame again, drawn while no
  // input waits) give each search the larger budget the line needs, twice
  // the last that fell short, up to the most.
  void allow_more_work();
  // The first line whose colours, and so those of every line after it,
  // the last call left unknown (NO_LINE: none).
  std::size_t stalled_at() const { return stall_; }
  static constexpr std::size_t NO_LINE = static_cast<std::size_t>(-1);

  // Lines handed to the tokenizer since construction (for tests and benchmarks).
  std::size_t tokenized_lines() const { return tokenized_; }
  // Blocks kept line by line (for tests).
  std::size_t per_line_block_count() const { return per_line_blocks_; }
  // Lines kept line by line now (for tests and benchmarks).
  std::size_t kept_lines() const;

 private:
  // Per line, for the blocks kept line by line: line i's text had
  // hash hashes[i] when it was tokenized from the state before it (the
  // block's start for i == 0, ends[i - 1] otherwise) into ends[i] and packed[i].
  struct PerLine {
    std::vector<std::uint64_t> hashes;
    std::vector<LineState> ends;
    std::vector<std::string> packed;
  };
  // Lines [first, first + count). Tokenizing them from `start` ends in `end`
  // when their text is the one `hash` (or, kept line by line, `per_line`) was made from.
  struct Block {
    std::size_t first = 0;
    std::size_t count = 0;
    LineState start;
    LineState end;
    std::uint64_t hash = 0;
    std::unique_ptr<PerLine> per_line;
    std::uint64_t used = 0;  // the call of runs() that last read it
  };
  struct Tokenized {
    std::string packed;
    LineState next;
  };

  void reset(std::size_t line_count);
  void synchronise(const LineSource& lines);
  void apply_edit(std::size_t first_changed, std::ptrdiff_t delta);
  void extend(const LineSource& lines, std::size_t upto, std::size_t first_drawn, bool stop_at_upto = false);
  void process_until(const LineSource& lines, std::size_t b, std::size_t upto);
  const LineState& state_at(std::size_t line);
  void fill_out(const LineSource& lines, std::size_t first, std::size_t upto);
  void partial_runs(const LineSource& lines, std::size_t line, std::size_t through, LineRuns& out);
  void append_block(const LineSource& lines, bool per_line, std::size_t limit);
  bool grow(const LineSource& lines, Block& last, std::size_t limit);
  // These give false where a line's tokenizing is left unfinished (stall_).
  bool process(const LineSource& lines, std::size_t b, bool per_line);
  // Tokenizes the block keeping each line's end, hash and runs.
  bool tokenize_per_line(const LineSource& lines, std::size_t b);
  bool refresh_lines(const LineSource& lines, Block& block, std::size_t count);
  // Tokenizes the block keeping only its end and hash.
  bool tokenize_to_end(const LineSource& lines, std::size_t b);
  // Cuts block b before its line `at` (> 0), the lines before it done.
  void cut_before(std::size_t b, std::size_t at);
  std::size_t split(std::size_t b);
  // Lets go of what a block keeps line by line, keeping its hash and end.
  void keep_ends_only(Block& block);
  void limit_blocks_per_line();
  void invalidate(Block& block);
  void renumber(std::size_t from);
  std::size_t block_of(std::size_t line) const;
  std::size_t cached_lines() const;
  // nullptr: the line's tokenizing is left unfinished (for want of work in
  // this call, or given up); stall_ is then this line.
  const Tokenized* tokenize(const LineState& start, std::string_view line, std::size_t index);
  enum class Work { Done, Failed, Unfinished };
  // Tokenizes `text` (with its "\n") from `start` in prefix_ as far as
  // byte `through` (npos: whole, with its end state), within this call's work.
  Work work_on(std::string_view text, const LineState& start, std::size_t through);
  void charge(unsigned long steps);
  // The runs of the stalled line as far as known, the rest uncoloured.
  void stalled_runs(const LineSource& lines, LineRuns& out);
  void begin_call();
  std::string pack(const LineRuns& runs);
  void unpack(std::string_view packed, LineRuns& out) const;
  const std::vector<LineRuns>& runs_from_line_zero(const LineSource& lines, std::size_t first, std::size_t last);

  Mode mode_;
  Limits limits_;
  std::string extension_;
  bool fresh_ = true;            // nothing kept yet
  std::size_t line_count_ = 0;   // of the source when last synchronised
  std::size_t dirty_ = NO_LINE;  // lowest line reported edited since then
  std::vector<Block> blocks_;
  // Blocks [0, good_) hold for the source's text, and so does the start of blocks_[good_].
  std::size_t good_ = 0;
  std::size_t per_line_blocks_ = 0;  // blocks kept line by line
  std::uint64_t call_ = 0;

  // The prefix of a long line tokenized last as far as a frame drew it, and
  // where its tokenizing can be taken up again when the line is edited or
  // drawn further: an edit re-tokenizes from the last point before it
  // whose searches read nothing the edit changed.
  // The same holds for a line tokenized whole a call's work at a time
  // (lines below it need its end), taken up again from where the last
  // call stopped.
  struct Prefix {
    bool valid = false;
    std::string text;  // with its "\n"
    LineState start;
    std::size_t through = 0;  // the runs are exact this far
    std::vector<StyledRun> runs;
    LongLineResume resume;
    bool complete = false;  // through the end: `next` holds
    LineState next;
    bool gave_up = false;
    unsigned long spent = 0;          // steps since it was last caught up with
    unsigned long search_budget = 0;  // what its searches need, as far as known
    unsigned long failed_budget = 0;  // the last call's, when a search fell short of it
  };
  Prefix prefix_;
  LineState initial_;

  // The line tokenized last, for runs of identical lines.
  std::string last_text_;
  LineState last_start_;
  Tokenized last_;
  bool has_last_ = false;

  unsigned long budget_ = 0;  // each search's, in this call
  bool more_allowed_ = false;  // in this call
  bool allow_next_ = false;
  unsigned long work_left_ = 0;
  std::clock_t cpu_until_ = 0;
  unsigned long unclocked_ = 0;  // steps since the clock was read
  bool out_of_time_ = false;
  bool out_of_work() const;
  WorkBudget work_budget(unsigned long search) const;
  bool pending_ = false;
  std::size_t stall_ = NO_LINE;
  LineState stall_start_;

  std::vector<LineRuns> out_;
  // Styles of packed runs by index; a theme has a few dozen.
  std::vector<SpanStyle> styles_;
  std::string scratch_;
  std::size_t tokenized_ = 0;
};

}  // namespace highlight

#include "highlight/line_cache.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace highlight {
namespace {

// Real hashes have the low bit set, so 0 marks a line or block whose cached
// end no longer follows from its start and text (a changed line, an
// inserted one, or one whose start was just replaced): it is always
// tokenized again.
constexpr std::uint64_t UNKNOWN = 0;

// A line drawn only in part is tokenized only as far as drawn when this
// much or more of it is not drawn.
constexpr std::size_t PREFIX_SLACK = 4096;
// A line this long is kept with points to take its tokenizing up again
// inside it when it is the last one drawn.
constexpr std::size_t LONG_LINE = 16384;

std::uint64_t hash_of(std::string_view line) { return std::hash<std::string_view>{}(line) | 1; }

// The hash of a block's text from its lines' hashes, in order.
struct BlockHash {
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  void add(std::uint64_t line) {
    h = (h ^ line) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  std::uint64_t value() const { return h | 1; }
};

}  // namespace

SpanStyle uncoloured_style() { return SpanStyle{highlighter().default_foreground, Rgba{0, 0, 0, 0}, 0}; }

LineCache::LineCache(std::string_view lowered_ext, Mode mode, Limits limits)
    : mode_(mode), limits_(limits), extension_(lowered_ext) {}

void LineCache::edited(std::size_t first_changed_line) { dirty_ = std::min(dirty_, first_changed_line); }

void LineCache::set_extension(std::string_view lowered_ext) {
  if (lowered_ext == extension_) return;
  extension_.assign(lowered_ext);
  clear();
}

void LineCache::clear() { fresh_ = true; }

void LineCache::begin_call() {
  budget_ = limits_.search_budget;
  more_allowed_ = std::exchange(allow_next_, false);
  work_left_ = limits_.frame_work;
  cpu_until_ = limits_.frame_cpu_ms > 0
                   ? std::clock() + static_cast<std::clock_t>(limits_.frame_cpu_ms * CLOCKS_PER_SEC / 1000.0)
                   : 0;
  unclocked_ = 0;
  out_of_time_ = false;
  pending_ = false;
  stall_ = NO_LINE;
}

void LineCache::charge(unsigned long steps) {
  work_left_ -= std::min(work_left_, steps);
  // The clock costs a system call: read once in a while, not per line.
  unclocked_ += steps;
  if (cpu_until_ != 0 && unclocked_ >= 4096) {
    unclocked_ = 0;
    out_of_time_ = std::clock() >= cpu_until_;
  }
}

bool LineCache::out_of_work() const { return (limits_.frame_work != 0 && work_left_ == 0) || out_of_time_; }

// 0 is no cap: a call whose work is spent still makes one search.
WorkBudget LineCache::work_budget(unsigned long search) const {
  return WorkBudget{search, limits_.frame_work ? std::max(work_left_, 1ul) : 0, cpu_until_};
}

const LineCache::Tokenized* LineCache::tokenize(const LineState& start, std::string_view line, std::size_t index) {
  // The same text from the same state tokenizes alike: a file of empty or
  // repeated lines costs one tokenizing per run of them.
  if (has_last_ && line == last_text_ && start == last_start_) return &last_;
  // The tokenizer wants the line with its terminator, as highlight_lines gives it.
  scratch_.assign(line);
  scratch_.push_back('\n');
  Prefix& p = prefix_;
  auto stall = [&] {
    stall_ = index;
    stall_start_ = start;
    pending_ = pending_ || !(p.valid && p.gave_up && p.start == start && p.text == scratch_);
    return nullptr;
  };
  // A line worked on a call at a time goes on where the last call stopped,
  // and a long one edited from where its tokenizing still holds.
  if (p.valid && p.start == start && (line.size() >= LONG_LINE || p.text == scratch_)) {
    const Work w = work_on(scratch_, start, std::string_view::npos);
    if (w == Work::Unfinished) return stall();
    last_.packed = w == Work::Failed ? pack(std::nullopt) : pack(p.runs);
    last_.next = w == Work::Failed ? start : p.next;
  } else {
    if (out_of_work()) return stall();
    ++tokenized_;
    HighlightedLine out = highlighter().highlight_line(start, scratch_, work_budget(budget_));
    charge(out.steps);
    out_of_time_ = out_of_time_ || out.paused;
    if (out.runs && !out.complete) {
      // More than this call may spend: from now on the line is worked on a
      // call at a time, from its start (nothing was kept to go on from).
      // An edited line it was already keeps what it had spent.
      const bool same_line = p.valid && p.start == start && !p.complete;
      p.spent = (same_line ? p.spent : 0) + out.steps;
      p.valid = true;
      p.text = scratch_;
      p.start = start;
      p.runs = std::move(*out.runs);
      p.through = p.runs.empty() ? 0 : p.runs.back().end;
      p.resume.clear();
      p.complete = false;
      if (!same_line) p.search_budget = 0;
      p.gave_up = false;
      p.failed_budget = out.over_budget ? budget_ : 0;
      if (out.over_budget) {
        if (budget_ >= limits_.search_budget_most) p.gave_up = true;
        else p.search_budget = std::min(limits_.search_budget_most, budget_ * 2);
      }
      return stall();
    }
    last_.packed = pack(out.runs);
    last_.next = std::move(out.next);
  }
  last_text_.assign(line);
  last_start_ = start;
  has_last_ = true;
  return &last_;
}

LineCache::Work LineCache::work_on(std::string_view text, const LineState& start, std::size_t through) {
  Prefix& p = prefix_;
  const bool from_other_state = !p.valid || !(p.start == start);
  const bool unchanged = !from_other_state && p.text == text;
  const bool whole = through == std::string_view::npos;
  if (unchanged && (p.complete || (!whole && p.through >= through))) return Work::Done;
  if (unchanged && p.gave_up) return Work::Unfinished;
  // Frames between keys give each search what the line was found to need.
  const unsigned long search = more_allowed_ ? std::max(budget_, p.search_budget) : budget_;
  // A search that fell short fails again on the same text with no more.
  if (unchanged && p.failed_budget != 0 && search <= p.failed_budget) return Work::Unfinished;
  // Nothing is touched without work to do: the points kept hold for the old text.
  if (out_of_work()) return Work::Unfinished;
  if (from_other_state) {
    p.resume.clear();  // its points hold for no text
    p.search_budget = 0;
    p.spent = 0;
  }
  // An edit gives a line given up one more call: enough for an edit that
  // made it cheap, or for one near its end; the work it had spent stays.
  if (!unchanged) p.gave_up = false;
  p.failed_budget = 0;
  // A little more than drawn, so that a view moving sideways a few columns
  // at a time does not tokenize again at every step. Little, and not in
  // proportion to where the view is: the rest is taken up again from a
  // point when it comes into view.
  const std::size_t ahead = whole ? std::string_view::npos : std::min(text.size(), through + 256);
  ++tokenized_;
  HighlightedLine h = highlighter().highlight_line(start, text, ahead, p.text, p.resume, work_budget(search));
  charge(h.steps);
  out_of_time_ = out_of_time_ || h.paused;
  if (!h.runs) {
    p.valid = false;
    return Work::Failed;
  }
  // Runs before the point stay; the one it cuts ends there, and joins the
  // first new run when they look alike, as one pass over the line would have it.
  const std::size_t done = h.resumed_at;
  auto keep = std::lower_bound(p.runs.begin(), p.runs.end(), done,
                               [](const StyledRun& r, std::size_t d) { return r.end < d; });
  if (keep != p.runs.end() && keep->start < done) (keep++)->end = done;
  p.runs.erase(keep, p.runs.end());
  for (const StyledRun& r : *h.runs) {
    if (!p.runs.empty() && p.runs.back().end == r.start && p.runs.back().style == r.style)
      p.runs.back().end = r.end;
    else
      p.runs.push_back(r);
  }
  p.valid = true;
  if (!unchanged) p.text.assign(text);
  p.start = start;
  p.complete = h.complete;
  if (h.complete) p.next = std::move(h.next);
  p.through = h.complete ? text.size() : p.runs.empty() ? done : p.runs.back().end;
  p.spent += h.steps;
  if (h.over_budget) {
    p.failed_budget = search;
    if (search == 0 || search >= limits_.search_budget_most) p.gave_up = true;
    else p.search_budget = std::min(limits_.search_budget_most, search * 2);
  }
  const bool caught_up = h.complete || (!whole && p.through >= through);
  if (caught_up) p.spent = 0;  // work counts from when the line was last caught up with
  else if (limits_.line_work_most != 0 && p.spent >= limits_.line_work_most) p.gave_up = true;
  return caught_up ? Work::Done : Work::Unfinished;
}

void LineCache::stalled_runs(const LineSource& lines, LineRuns& out) {
  scratch_.assign(lines.line(stall_));
  scratch_.push_back('\n');
  const Prefix& p = prefix_;
  if (!p.valid || !(p.start == stall_start_) || p.text != scratch_) {
    out.reset();
    return;
  }
  std::vector<StyledRun>& runs = out ? *out : out.emplace();
  runs.assign(p.runs.begin(), p.runs.end());
  if (p.through < scratch_.size()) runs.push_back(StyledRun{p.through, scratch_.size(), uncoloured_style()});
}

void LineCache::reset(std::size_t line_count) {
  fresh_ = false;
  blocks_.clear();
  good_ = 0;
  per_line_blocks_ = 0;
  line_count_ = line_count;
  has_last_ = false;
}

std::size_t LineCache::kept_lines() const {
  std::size_t n = 0;
  for (const Block& b : blocks_)
    if (b.per_line) n += b.count;
  return n;
}

std::size_t LineCache::cached_lines() const { return blocks_.empty() ? 0 : blocks_.back().first + blocks_.back().count; }

std::size_t LineCache::block_of(std::size_t line) const {
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), line,
                             [](std::size_t l, const Block& b) { return l < b.first; });
  return static_cast<std::size_t>(it - blocks_.begin()) - 1;
}

void LineCache::renumber(std::size_t from) {
  for (std::size_t b = std::max<std::size_t>(from, 1); b < blocks_.size(); ++b)
    blocks_[b].first = blocks_[b - 1].first + blocks_[b - 1].count;
  if (from == 0 && !blocks_.empty()) blocks_[0].first = 0;
}

void LineCache::invalidate(Block& block) {
  if (block.per_line) block.per_line->hashes[0] = UNKNOWN;
  else block.hash = UNKNOWN;
}

void LineCache::keep_ends_only(Block& block) {
  if (!block.per_line) return;
  const PerLine& p = *block.per_line;
  BlockHash h;
  bool known = true;
  for (std::uint64_t line : p.hashes) {
    known = known && line != UNKNOWN;
    h.add(line);
  }
  block.hash = known ? h.value() : UNKNOWN;
  block.per_line.reset();
  --per_line_blocks_;
}

void LineCache::synchronise(const LineSource& lines) {
  const std::size_t n = lines.line_count();
  const std::size_t dirty = std::exchange(dirty_, NO_LINE);
  const bool lost_track = dirty == NO_LINE && n != line_count_;
  if (fresh_ || lost_track) return reset(n);
  if (dirty == NO_LINE) return;
  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(line_count_);
  line_count_ = n;
  // A first changed line past the end: lines were only taken off the end.
  if (dirty < n) apply_edit(dirty, delta);
  while (!blocks_.empty() && blocks_.back().first >= n) {
    if (blocks_.back().per_line) --per_line_blocks_;
    blocks_.pop_back();
  }
  if (!blocks_.empty() && cached_lines() > n) {
    Block& last = blocks_.back();
    last.count = n - last.first;
    if (last.per_line) {
      PerLine& p = *last.per_line;
      p.hashes.resize(last.count);
      p.ends.resize(last.count);
      p.packed.resize(last.count);
      last.end = p.ends.back();
    } else {
      last.hash = UNKNOWN;
      good_ = std::min(good_, blocks_.size() - 1);
    }
  }
  good_ = std::min(good_, blocks_.size());
}

void LineCache::apply_edit(std::size_t dirty, std::ptrdiff_t delta) {
  if (dirty >= cached_lines()) return;
  const std::size_t b = block_of(dirty);
  good_ = std::min(good_, b);
  Block& block = blocks_[b];
  const std::size_t i = dirty - block.first;
  // Line count changes are put right after the first changed line, so that
  // an edit of one place (the usual case) keeps every later line aligned
  // with its cached self. Wherever the change really was, lines whose text
  // differs from the cached one fail their hash check.
  if (delta > 0) {
    const auto count = static_cast<std::size_t>(delta);
    if (block.per_line) {
      PerLine& p = *block.per_line;
      const auto at = static_cast<std::ptrdiff_t>(i + 1);
      p.hashes.insert(p.hashes.begin() + at, count, UNKNOWN);
      // ends[i] is the start of the line after the changed one, which keeps
      // its place before that line.
      p.ends.insert(p.ends.begin() + at - 1, count, LineState{});
      p.packed.insert(p.packed.begin() + at, count, std::string());
    }
    block.count += count;
  } else if (delta < 0) {
    auto remove = static_cast<std::size_t>(-delta);
    const std::size_t here = std::min(remove, block.count - (i + 1));
    if (block.per_line) {
      PerLine& p = *block.per_line;
      const auto from = static_cast<std::ptrdiff_t>(i + 1), to = static_cast<std::ptrdiff_t>(i + 1 + here);
      p.hashes.erase(p.hashes.begin() + from, p.hashes.begin() + to);
      p.ends.erase(p.ends.begin() + from - 1, p.ends.begin() + to - 1);
      p.packed.erase(p.packed.begin() + from, p.packed.begin() + to);
    }
    block.count -= here;
    remove -= here;
    if (remove > 0 && block.per_line && b + 1 < blocks_.size() && blocks_[b + 1].per_line &&
        remove <= blocks_[b + 1].count) {
      // The lines removed run on into the next block, both kept line by
      // line: this one takes in the rest of it, the next line's start
      // being where the lines taken in begin.
      Block& next = blocks_[b + 1];
      PerLine& p = *block.per_line;
      PerLine& q = *next.per_line;
      const auto taken = static_cast<std::ptrdiff_t>(remove);
      p.ends.back() = q.ends[remove - 1];
      p.hashes.insert(p.hashes.end(), q.hashes.begin() + taken, q.hashes.end());
      p.ends.insert(p.ends.end(), q.ends.begin() + taken, q.ends.end());
      p.packed.insert(p.packed.end(), std::make_move_iterator(q.packed.begin() + taken),
                      std::make_move_iterator(q.packed.end()));
      block.count += next.count - remove;
      --per_line_blocks_;
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1));
    } else if (remove > 0) {
      // The lines removed run on into the blocks after: this one takes in
      // what is left of the last of them and is tokenized again whole.
      keep_ends_only(block);
      block.hash = UNKNOWN;
      std::size_t end = b + 1;
      while (end < blocks_.size() && remove > 0) {
        Block& next = blocks_[end];
        const std::size_t taken = std::min(remove, next.count);
        remove -= taken;
        block.count += next.count - taken;
        if (next.per_line) --per_line_blocks_;
        ++end;
      }
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), blocks_.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  // The changed line and the inserted ones lost the link between their
  // cached start, text and end.
  if (block.per_line) {
    PerLine& p = *block.per_line;
    const std::size_t seam_end = std::min(block.count, i + 1 + static_cast<std::size_t>(std::max<std::ptrdiff_t>(delta, 0)));
    std::fill(p.hashes.begin() + static_cast<std::ptrdiff_t>(i), p.hashes.begin() + static_cast<std::ptrdiff_t>(seam_end), UNKNOWN);
  }
  // A block not kept line by line finds any change by its hash.
  renumber(b + 1);
}

bool LineCache::tokenize_per_line(const LineSource& lines, std::size_t b) {
  Block& block = blocks_[b];
  auto p = std::make_unique<PerLine>();
  p->hashes.reserve(block.count);
  p->ends.reserve(block.count);
  p->packed.reserve(block.count);
  const LineState* state = &block.start;
  std::size_t i = 0;
  for (; i < block.count; ++i) {
    const std::string_view line = lines.line(block.first + i);
    const Tokenized* t = tokenize(*state, line, block.first + i);
    if (!t) break;
    p->hashes.push_back(hash_of(line));
    p->packed.push_back(t->packed);
    p->ends.push_back(t->next);
    state = &p->ends.back();
  }
  if (i == 0) return false;
  const bool finished = i == block.count;
  // Unfinished, the lines before the one left are done: a block of their own.
  if (!finished) cut_before(b, i);
  Block& made = blocks_[b];
  made.end = p->ends.back();
  made.per_line = std::move(p);
  made.used = call_;
  ++per_line_blocks_;
  if (!finished) blocks_[b + 1].start = made.end;
  return finished;
}

bool LineCache::tokenize_to_end(const LineSource& lines, std::size_t b) {
  Block& block = blocks_[b];
  BlockHash h;
  LineState state = block.start;
  for (std::size_t i = 0; i < block.count; ++i) {
    const std::string_view line = lines.line(block.first + i);
    const Tokenized* t = tokenize(state, line, block.first + i);
    if (!t) {
      if (i == 0) return false;
      cut_before(b, i);
      Block& done = blocks_[b];
      done.hash = h.value();
      done.end = state;
      blocks_[b + 1].start = std::move(state);
      return false;
    }
    h.add(hash_of(line));
    state = t->next;
  }
  block.hash = h.value();
  block.end = std::move(state);
  return true;
}

// Block b becomes its lines before `at`; the rest, a block after it, is to
// be tokenized again (its end no longer known to follow from its start).
void LineCache::cut_before(std::size_t b, std::size_t at) {
  Block rest;
  rest.first = blocks_[b].first + at;
  rest.count = blocks_[b].count - at;
  rest.hash = UNKNOWN;
  rest.end = blocks_[b].end;
  rest.used = blocks_[b].used;
  blocks_[b].count = at;
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(rest));
  if (good_ > b) ++good_;
}

// Brings block b up to date with the text, its start being right.
bool LineCache::process(const LineSource& lines, std::size_t b, bool per_line) {
  Block& block = blocks_[b];
  if (!block.per_line) {
    if (block.hash != UNKNOWN) {
      BlockHash h;
      for (std::size_t i = 0; i < block.count; ++i) h.add(hash_of(lines.line(block.first + i)));
      if (h.value() == block.hash) return true;
    }
    return per_line ? tokenize_per_line(lines, b) : tokenize_to_end(lines, b);
  }
  if (!refresh_lines(lines, block, block.count)) return false;
  block.end = block.per_line->ends.back();
  return true;
}

// Brings the first `count` lines of a block kept line by line up to date,
// its start being right.
bool LineCache::refresh_lines(const LineSource& lines, Block& block, std::size_t count) {
  PerLine& p = *block.per_line;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = lines.line(block.first + i);
    const std::uint64_t h = hash_of(line);
    // Same start, same text: the cached runs and end state hold.
    if (p.hashes[i] == h) continue;
    // Unfinished: this line's hash still differs, so it is tokenized again.
    const Tokenized* t = tokenize(i == 0 ? block.start : p.ends[i - 1], line, block.first + i);
    if (!t) return false;
    p.hashes[i] = h;
    p.packed[i] = t->packed;
    // The first line that ends where it ended before stops the re-tokenizing;
    // otherwise the next line's cached end no longer follows from its start.
    if (!(p.ends[i] == t->next)) {
      p.ends[i] = t->next;
      if (i + 1 < block.count) p.hashes[i + 1] = UNKNOWN;
    }
  }
  return true;
}

// Cuts a block kept line by line that edits made long into blocks of the usual size;
// gives the number of blocks it became.
std::size_t LineCache::split(std::size_t b) {
  Block& block = blocks_[b];
  if (!block.per_line || block.count <= 2 * limits_.block_lines) return 1;
  const std::size_t pieces = (block.count + limits_.block_lines - 1) / limits_.block_lines;
  std::vector<Block> made(pieces);
  PerLine& p = *block.per_line;
  for (std::size_t k = 0; k < pieces; ++k) {
    Block& piece = made[k];
    const std::size_t from = k * limits_.block_lines, to = std::min(block.count, from + limits_.block_lines);
    piece.count = to - from;
    piece.start = k == 0 ? block.start : p.ends[from - 1];
    piece.end = p.ends[to - 1];
    piece.used = block.used;
    auto q = std::make_unique<PerLine>();
    const auto f = static_cast<std::ptrdiff_t>(from), t = static_cast<std::ptrdiff_t>(to);
    q->hashes.assign(p.hashes.begin() + f, p.hashes.begin() + t);
    q->ends.assign(p.ends.begin() + f, p.ends.begin() + t);
    q->packed.assign(std::make_move_iterator(p.packed.begin() + f), std::make_move_iterator(p.packed.begin() + t));
    piece.per_line = std::move(q);
  }
  per_line_blocks_ += pieces - 1;
  blocks_[b] = std::move(made[0]);
  blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::make_move_iterator(made.begin() + 1),
                 std::make_move_iterator(made.end()));
  renumber(b);
  return pieces;
}

// Adds the lines after the last block to it while it has room; false
// when it had none. Typing on at the end of the text makes no new blocks.
bool LineCache::grow(const LineSource& lines, Block& last, std::size_t limit) {
  PerLine& p = *last.per_line;
  const std::size_t n = std::min(limit, lines.line_count());
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < last.count; ++i) bytes += lines.line(last.first + i).size() + 1;
  const std::size_t before = last.count;
  while (last.first + last.count < n && last.count < limits_.block_lines && bytes < limits_.block_bytes) {
    const std::string_view line = lines.line(last.first + last.count);
    const Tokenized* t = tokenize(p.ends.back(), line, last.first + last.count);
    if (!t) break;
    ++last.count;
    bytes += line.size() + 1;
    p.hashes.push_back(hash_of(line));
    p.packed.push_back(t->packed);
    p.ends.push_back(t->next);
  }
  last.end = p.ends.back();
  return last.count > before;
}

void LineCache::append_block(const LineSource& lines, bool per_line, std::size_t limit) {
  if (!blocks_.empty() && blocks_.back().per_line && (grow(lines, blocks_.back(), limit) || stall_ != NO_LINE)) return;
  const std::size_t n = std::min(limit, lines.line_count());
  Block block;
  block.first = cached_lines();
  block.start = blocks_.empty() ? highlighter().initial_state(extension_) : blocks_.back().end;
  // Lines are read once, each as it is tokenized: on a file of millions of
  // short lines, reading them is much of the cost.
  std::unique_ptr<PerLine> p = per_line ? std::make_unique<PerLine>() : nullptr;
  BlockHash h;
  LineState state = block.start;
  std::size_t bytes = 0;
  lines.for_each_line(block.first, [&](std::string_view line) {
    if (block.first + block.count >= n || block.count >= limits_.block_lines || bytes >= limits_.block_bytes)
      return false;
    const Tokenized* t = tokenize(state, line, block.first + block.count);
    if (!t) return false;  // the block ends before a line left unfinished
    ++block.count;
    bytes += line.size() + 1;
    if (p) {
      p->hashes.push_back(hash_of(line));
      p->packed.push_back(t->packed);
      p->ends.push_back(t->next);
    } else {
      h.add(hash_of(line));
    }
    state = t->next;
    return true;
  });
  if (block.count == 0) return;
  block.end = std::move(state);
  block.hash = h.value();
  if (p) {
    block.per_line = std::move(p);
    block.used = call_;
    ++per_line_blocks_;
  }
  blocks_.push_back(std::move(block));
}

// Makes blocks [0, the one holding line upto - 1] hold for the text,
// keeping line by line those that hold lines from first_drawn on. With
// `stop_at_upto`, line `upto` and those after it are left as they are.
void LineCache::extend(const LineSource& lines, std::size_t upto, std::size_t first_drawn, bool stop_at_upto) {
  [[maybe_unused]] const std::size_t tokenized_before = tokenized_;  // only glibc gives memory back
  const std::size_t unseen_per_line = std::min(limits_.per_line_blocks, limits_.unseen_per_line_blocks);
  while (good_ < blocks_.size() && blocks_[good_].first < upto) {
    const std::size_t b = good_;
    if (stop_at_upto && blocks_[b].first + blocks_[b].count > upto) {
      process_until(lines, b, upto);
      break;
    }
    if (!process(lines, b, blocks_[b].first + blocks_[b].count > first_drawn || per_line_blocks_ < unseen_per_line)) {
      // Nothing from the line left unfinished on holds yet; its block starts right.
      good_ = block_of(stall_);
      return;
    }
    good_ = b + split(b);
    if (good_ < blocks_.size() && !(blocks_[good_].start == blocks_[good_ - 1].end)) {
      blocks_[good_].start = blocks_[good_ - 1].end;
      invalidate(blocks_[good_]);
    }
  }
  while (stall_ == NO_LINE && cached_lines() < upto) {
    append_block(lines, cached_lines() + limits_.block_lines > first_drawn || per_line_blocks_ < unseen_per_line,
                 stop_at_upto ? upto : lines.line_count());
    good_ = blocks_.size();
  }
#ifdef __GLIBC__
  // A long catch-up (a jump to the end of a large file) leaves the memory of
  // its temporary runs and states free but still held; give it back.
  if (tokenized_ - tokenized_before > 10'000) malloc_trim(0);
#endif
}

// Brings lines [first of block b, upto) up to date, block b's start being
// right; the block is kept line by line from then on.
void LineCache::process_until(const LineSource& lines, std::size_t b, std::size_t upto) {
  Block& block = blocks_[b];
  if (!block.per_line) {
    auto p = std::make_unique<PerLine>();
    p->hashes.assign(block.count, UNKNOWN);
    p->ends.assign(block.count, LineState{});
    p->packed.assign(block.count, std::string());
    p->ends.back() = block.end;
    block.per_line = std::move(p);
    ++per_line_blocks_;
  }
  block.used = call_;
  refresh_lines(lines, block, upto - block.first);
}

// The state at the start of `line`, lines before it being up to date.
const LineState& LineCache::state_at(std::size_t line) {
  if (line >= cached_lines()) {
    if (blocks_.empty()) return initial_ = highlighter().initial_state(extension_);
    return blocks_.back().end;
  }
  const Block& block = blocks_[block_of(line)];
  return line == block.first ? block.start : block.per_line->ends[line - block.first - 1];
}

// Unpacks the runs of lines [first, upto), all up to date before the
// line left unfinished, if any: from it on they are not known yet.
void LineCache::fill_out(const LineSource& lines, std::size_t first, std::size_t upto) {
  std::size_t r = first;
  while (r < upto && r < stall_) {
    const std::size_t b = block_of(r);
    if (!blocks_[b].per_line) tokenize_per_line(lines, b);
    if (!blocks_[b].per_line) break;  // unfinished at its first line
    Block& block = blocks_[b];
    block.used = call_;
    const std::size_t to = std::min({upto, block.first + block.count, stall_});
    for (; r < to; ++r) unpack(block.per_line->packed[r - block.first], out_[r - first]);
  }
  for (; r < upto; ++r) {
    if (r == stall_) stalled_runs(lines, out_[r - first]);
    else out_[r - first].reset();
  }
}

// The runs of `line` from the start of it through byte `through` at least,
// tokenized from the state before it (or taken up at a point inside it);
// past the point this call's work reached, uncoloured.
void LineCache::partial_runs(const LineSource& lines, std::size_t line, std::size_t through, LineRuns& out) {
  const LineState start = state_at(line);
  scratch_.assign(lines.line(line));
  scratch_.push_back('\n');
  const Work w = work_on(scratch_, start, through);
  const Prefix& p = prefix_;
  if (w == Work::Failed) {
    out.reset();
    return;
  }
  if (w == Work::Unfinished) pending_ = pending_ || !p.gave_up || p.text != scratch_;
  if (!p.valid || !(p.start == start) || p.text != scratch_) {
    out.reset();  // nothing of this text done yet
    return;
  }
  std::vector<StyledRun>& runs = out ? *out : out.emplace();
  runs.assign(p.runs.begin(), p.runs.end());
  if (p.through < through) runs.push_back(StyledRun{p.through, scratch_.size(), uncoloured_style()});
}

void LineCache::allow_more_work() {
  if (pending_) allow_next_ = true;
}

// Keeps line by line only the blocks read most recently.
void LineCache::limit_blocks_per_line() {
  if (per_line_blocks_ <= limits_.per_line_blocks) return;
  std::vector<std::uint64_t> uses;
  for (const Block& b : blocks_)
    if (b.per_line) uses.push_back(b.used);
  // Down to three quarters of the limit, so that this runs once in a while, not per call.
  const std::size_t keep = std::max<std::size_t>(limits_.per_line_blocks * 3 / 4, 1);
  auto cut = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() - keep);
  std::nth_element(uses.begin(), cut, uses.end());
  const std::uint64_t oldest_kept = *cut;
  // One long catch-up (a jump to the end) uses thousands of blocks in one
  // call: of those last used with the oldest kept, the first in the text
  // are let go too, away from the lines that call drew at its end.
  auto ties = std::count(uses.begin(), cut, oldest_kept);
  for (Block& b : blocks_) {
    if (!b.per_line || b.used > oldest_kept) continue;
    if (b.used < oldest_kept) {
      keep_ends_only(b);
    } else if (ties > 0) {
      keep_ends_only(b);
      --ties;
    }
  }
}

// A line's runs as bytes: a tag (0 runs follow, 1 highlighting failed), then
// per run its length and style index as LEB128 numbers; the runs cover the
// line from its start. Most lines fit in a string's own storage.
std::string LineCache::pack(const LineRuns& runs) {
  std::string out;
  auto put = [&](std::size_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<char>(v));
  };
  if (!runs) {
    out.push_back(1);
    return out;
  }
  out.push_back(0);
  for (const StyledRun& run : *runs) {
    auto it = std::find(styles_.begin(), styles_.end(), run.style);
    if (it == styles_.end()) it = styles_.insert(styles_.end(), run.style);
    put(run.end - run.start);
    put(static_cast<std::size_t>(it - styles_.begin()));
  }
  return out;
}

void LineCache::unpack(std::string_view packed, LineRuns& out) const {
  if (packed.empty() || packed[0] == 1) {
    out.reset();
    return;
  }
  std::size_t at = 1;
  auto get = [&] {
    std::size_t v = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(packed[at++]);
      v |= static_cast<std::size_t>(byte & 0x7f) << shift;
      if (byte < 0x80) return v;
    }
  };
  std::vector<StyledRun>& runs = out ? *out : out.emplace();
  runs.clear();
  std::size_t start = 0;
  while (at < packed.size()) {
    const std::size_t length = get();
    const std::size_t style = get();
    runs.push_back(StyledRun{start, start + length, styles_[style]});
    start += length;
  }
}

const std::vector<LineRuns>& LineCache::runs(const LineSource& lines, std::size_t first, std::size_t last) {
  last = std::min(last, lines.line_count());
  first = std::min(first, last);
  if (mode_ == Mode::FromLineZero) return runs_from_line_zero(lines, first, last);

  ++call_;
  synchronise(lines);
  begin_call();
  extend(lines, last, first);

  // Assigned in place, so the line vectors keep their storage from call to call.
  out_.resize(last - first);
  fill_out(lines, first, last);
  limit_blocks_per_line();
  return out_;
}

const std::vector<LineRuns>& LineCache::runs(const LineSource& lines, std::size_t first, std::size_t last,
                                             std::span<const std::size_t> drawn) {
  last = std::min({last, lines.line_count(), first + drawn.size()});
  first = std::min(first, last);
  if (mode_ == Mode::FromLineZero) return runs_from_line_zero(lines, first, last);

  ++call_;
  synchronise(lines);
  begin_call();
  // Lines after the last one drawn need nothing, not even the state they start in.
  std::size_t upto = last;
  while (upto > first && drawn[upto - 1 - first] == 0) --upto;
  out_.resize(last - first);
  for (std::size_t r = upto; r < last; ++r) {
    LineRuns& runs = out_[r - first];
    if (runs) runs->clear();
    else runs.emplace();
  }
  const std::size_t through = upto > first ? drawn[upto - 1 - first] : 0;
  // Where the last line drawn is drawn whole, or nearly, it is tokenized
  // whole with the lines above, unless it is long: then, drawn whole or not,
  // it is taken up again from a point inside it after an edit.
  const std::size_t last_size = upto == first ? 0 : lines.line(upto - 1).size();
  if (upto == first || (last_size < through + PREFIX_SLACK && last_size < LONG_LINE)) {
    extend(lines, upto, first, true);
    fill_out(lines, first, upto);
  } else {
    const std::size_t partial = upto - 1;
    extend(lines, partial, first, true);
    fill_out(lines, first, partial);
    if (stall_ == NO_LINE) partial_runs(lines, partial, through, out_[partial - first]);
    else out_[partial - first].reset();
  }
  limit_blocks_per_line();
  return out_;
}

const std::vector<LineRuns>& LineCache::runs_from_line_zero(const LineSource& lines, std::size_t first,
                                                            std::size_t last) {
  std::vector<std::string> text;
  text.reserve(last);
  for (std::size_t r = 0; r < last; ++r) text.emplace_back(lines.line(r));
  tokenized_ += last;
  const auto spans = highlighter().highlight_lines(extension_, text, last);
  out_.clear();
  for (std::size_t r = first; r < last; ++r) {
    // An empty list marks a line the highlighter failed on.
    if (spans[r].empty()) {
      out_.emplace_back();
      continue;
    }
    std::vector<StyledRun>& runs = out_.emplace_back().emplace();
    std::size_t at = 0;
    for (const StyledSpan& s : spans[r]) {
      runs.push_back(StyledRun{at, at + s.text.size(), s.style});
      at += s.text.size();
    }
  }
  return out_;
}

}  // namespace highlight

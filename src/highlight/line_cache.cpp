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

// Every cached line r holds a fact: tokenizing text with hash hashes_[r] from
// starts_[r] ends in starts_[r + 1]. Real hashes have the low bit set, so 0
// marks a line where that fact is broken (a changed line, an inserted one, or
// one whose start was just replaced): it is always re-tokenized.
constexpr std::uint64_t UNKNOWN = 0;

std::uint64_t hash_of(std::string_view line) { return std::hash<std::string_view>{}(line) | 1; }

}  // namespace

LineCache::LineCache(std::string_view lowered_ext, Mode mode) : mode_(mode), extension_(lowered_ext) {}

void LineCache::edited(std::size_t first_changed_line) { dirty_ = std::min(dirty_, first_changed_line); }

void LineCache::set_extension(std::string_view lowered_ext) {
  if (lowered_ext == extension_) return;
  extension_.assign(lowered_ext);
  clear();
}

void LineCache::clear() { fresh_ = true; }

HighlightedLine LineCache::tokenize(const LineState& start, std::string_view line) {
  // The tokenizer wants the line with its terminator, as highlight_lines gives it.
  scratch_.assign(line);
  scratch_.push_back('\n');
  ++tokenized_;
  return highlighter().highlight_line(start, scratch_);
}

void LineCache::synchronise(const LineSource& lines) {
  const std::size_t n = lines.line_count();
  const std::size_t dirty = std::exchange(dirty_, NO_LINE);
  const bool lost_track = dirty == NO_LINE && n != line_count_;
  if (fresh_ || lost_track) {
    fresh_ = false;
    starts_.clear();
    hashes_.clear();
    packed_.clear();
    starts_.push_back(highlighter().initial_state(extension_));
    good_ = 0;
    line_count_ = n;
    return;
  }
  if (dirty == NO_LINE) return;

  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(line_count_);
  line_count_ = n;
  if (dirty < hashes_.size()) {
    // Line count changes are put right after the first changed line, so that
    // an edit of one place (the usual case) keeps every later line aligned
    // with its cached self. Wherever the change really was, lines whose text
    // differs from the cached one fail their hash check below.
    const auto at = static_cast<std::ptrdiff_t>(dirty + 1);
    if (delta > 0) {
      hashes_.insert(hashes_.begin() + at, static_cast<std::size_t>(delta), UNKNOWN);
      starts_.insert(starts_.begin() + at, static_cast<std::size_t>(delta), LineState{});
      packed_.insert(packed_.begin() + at, static_cast<std::size_t>(delta), std::string());
    } else if (delta < 0) {
      const std::size_t count = std::min(static_cast<std::size_t>(-delta), hashes_.size() - static_cast<std::size_t>(at));
      hashes_.erase(hashes_.begin() + at, hashes_.begin() + at + static_cast<std::ptrdiff_t>(count));
      starts_.erase(starts_.begin() + at, starts_.begin() + at + static_cast<std::ptrdiff_t>(count));
      packed_.erase(packed_.begin() + at, packed_.begin() + at + static_cast<std::ptrdiff_t>(count));
    }
    // The changed line and the inserted ones lost the link between their
    // cached start, text and end.
    const std::size_t seam_end = std::min(hashes_.size(), dirty + 1 + static_cast<std::size_t>(std::max<std::ptrdiff_t>(delta, 0)));
    std::fill(hashes_.begin() + static_cast<std::ptrdiff_t>(dirty), hashes_.begin() + static_cast<std::ptrdiff_t>(seam_end), UNKNOWN);
  }
  if (hashes_.size() > n) {
    hashes_.resize(n);
    packed_.resize(n);
    starts_.resize(n + 1);
  }
  good_ = std::min({good_, dirty, hashes_.size()});
}

void LineCache::extend(const LineSource& lines, std::size_t upto) {
  // Room for every line at once: grown by doubling, the three lists would
  // hold up to twice what a jump to the end of a large file needs. Pages
  // never reached are never touched, so this costs nothing until used.
  if (upto > hashes_.capacity()) {
    const std::size_t count = std::max(upto, lines.line_count());
    hashes_.reserve(count);
    packed_.reserve(count);
    starts_.reserve(count + 1);
  }
  const std::size_t tokenized_before = tokenized_;
  while (good_ < upto) {
    const std::size_t r = good_;
    const std::string_view line = lines.line(r);
    const std::uint64_t h = hash_of(line);
    const bool cached = r < hashes_.size();
    // Same start, same text: the cached runs and end state hold.
    if (cached && hashes_[r] == h) {
      ++good_;
      continue;
    }
    HighlightedLine out = tokenize(starts_[r], line);
    if (cached) {
      hashes_[r] = h;
      packed_[r] = pack(out.runs);
      // The first line that ends where it ended before stops the re-tokenizing;
      // otherwise the next line's cached end no longer follows from its start.
      if (!(starts_[r + 1] == out.next)) {
        starts_[r + 1] = std::move(out.next);
        if (r + 1 < hashes_.size()) hashes_[r + 1] = UNKNOWN;
      }
    } else {
      hashes_.push_back(h);
      packed_.push_back(pack(out.runs));
      starts_.push_back(std::move(out.next));
    }
    ++good_;
  }
#ifdef __GLIBC__
  // A long catch-up (a jump to the end of a large file) leaves the memory of
  // its temporary runs and states free but still held; give it back.
  if (tokenized_ - tokenized_before > 10'000) malloc_trim(0);
#endif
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

  synchronise(lines);
  extend(lines, last);

  // Assigned in place, so the line vectors keep their storage from frame to frame.
  out_.resize(last - first);
  for (std::size_t r = first; r < last; ++r) unpack(packed_[r], out_[r - first]);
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

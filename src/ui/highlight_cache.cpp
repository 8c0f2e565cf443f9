#include "ui/highlight_cache.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace ui {
namespace {

// Every cached row r holds a fact: tokenizing text with hash hashes[r] from
// starts[r] ends in starts[r + 1]. Real hashes have the low bit set, so 0
// marks a row where that fact is broken (a changed row, an inserted one, or
// one whose start was just replaced): it is always re-tokenized.
constexpr std::uint64_t UNKNOWN = 0;

std::uint64_t hash_of(std::string_view line) { return std::hash<std::string_view>{}(line) | 1; }

}  // namespace

std::string_view HighlightCache::key_of(const buffer::Buffer& buffer) {
  // Tabs never share a path (opening one that is open switches to it), and a
  // buffer's path never changes, so the path names the buffer across moves
  // of the tabs vector. A new buffer reports row 0 as changed, so one opened
  // again under a closed tab's path starts from scratch.
  if (!buffer.path) return {};
  // The path's stored form as bytes is key enough (UTF-16 on Windows).
  const auto& native = buffer.path->native();
  return std::string_view(reinterpret_cast<const char*>(native.data()),
                          native.size() * sizeof(native[0]));
}

void HighlightCache::keep_only(const std::vector<buffer::Buffer>& open) {
  std::erase_if(documents_, [&](const auto& entry) {
    return std::none_of(open.begin(), open.end(), [&](const buffer::Buffer& b) { return key_of(b) == entry.first; });
  });
}

highlight::HighlightedLine HighlightCache::tokenize(const highlight::LineState& start, std::string_view line) {
  // The tokenizer wants the line with its terminator, as highlight_lines gives it.
  scratch_.assign(line);
  scratch_.push_back('\n');
  ++tokenized_;
  return highlight::highlighter().highlight_line(start, scratch_);
}

void HighlightCache::synchronise(Document& doc, buffer::Buffer& buffer) {
  const std::size_t n = buffer.line_count();
  const std::size_t dirty = buffer.take_first_dirty_row();
  std::string extension = buffer.extension_lower();
  const bool lost_track = dirty == buffer::Buffer::NO_ROW && n != doc.line_count;
  if (doc.starts.empty() || extension != doc.extension || lost_track) {
    doc = Document{};
    doc.starts.push_back(highlight::highlighter().initial_state(extension));
    doc.extension = std::move(extension);
    doc.line_count = n;
    return;
  }
  if (dirty == buffer::Buffer::NO_ROW) return;

  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(doc.line_count);
  doc.line_count = n;
  auto& hashes = doc.hashes;
  auto& starts = doc.starts;
  auto& packed = doc.packed;
  if (dirty < hashes.size()) {
    // Line count changes are put right after the first changed row, so that
    // an edit of one place (the usual case) keeps every later row aligned
    // with its cached self. Wherever the change really was, rows whose text
    // differs from the cached one fail their hash check below.
    const auto at = static_cast<std::ptrdiff_t>(dirty + 1);
    if (delta > 0) {
      hashes.insert(hashes.begin() + at, static_cast<std::size_t>(delta), UNKNOWN);
      starts.insert(starts.begin() + at, static_cast<std::size_t>(delta), highlight::LineState{});
      packed.insert(packed.begin() + at, static_cast<std::size_t>(delta), std::string());
    } else if (delta < 0) {
      const std::size_t count = std::min(static_cast<std::size_t>(-delta), hashes.size() - static_cast<std::size_t>(at));
      hashes.erase(hashes.begin() + at, hashes.begin() + at + static_cast<std::ptrdiff_t>(count));
      starts.erase(starts.begin() + at, starts.begin() + at + static_cast<std::ptrdiff_t>(count));
      packed.erase(packed.begin() + at, packed.begin() + at + static_cast<std::ptrdiff_t>(count));
    }
    // The changed row and the inserted ones lost the link between their
    // cached start, text and end.
    const std::size_t seam_end = std::min(hashes.size(), dirty + 1 + static_cast<std::size_t>(std::max<std::ptrdiff_t>(delta, 0)));
    std::fill(hashes.begin() + static_cast<std::ptrdiff_t>(dirty), hashes.begin() + static_cast<std::ptrdiff_t>(seam_end), UNKNOWN);
  }
  if (hashes.size() > n) {
    hashes.resize(n);
    packed.resize(n);
    starts.resize(n + 1);
  }
  doc.good = std::min({doc.good, dirty, hashes.size()});
}

void HighlightCache::extend(Document& doc, const buffer::Buffer& buffer, std::size_t upto) {
  // Room for every row at once: grown by doubling, the three lists would
  // hold up to twice what a jump to the end of a large file needs. Pages
  // never reached are never touched, so this costs nothing until used.
  if (upto > doc.hashes.capacity()) {
    const std::size_t rows = std::max(upto, buffer.line_count());
    doc.hashes.reserve(rows);
    doc.packed.reserve(rows);
    doc.starts.reserve(rows + 1);
  }
  [[maybe_unused]] const std::size_t tokenized_before = tokenized_;
  while (doc.good < upto) {
    const std::size_t r = doc.good;
    const std::string_view line = buffer.line(r);
    const std::uint64_t h = hash_of(line);
    const bool cached = r < doc.hashes.size();
    // Same start, same text: the cached runs and end state hold.
    if (cached && doc.hashes[r] == h) {
      ++doc.good;
      continue;
    }
    highlight::HighlightedLine out = tokenize(doc.starts[r], line);
    if (cached) {
      doc.hashes[r] = h;
      doc.packed[r] = pack(out.runs);
      // The first row that ends where it ended before stops the re-tokenizing;
      // otherwise the next row's cached end no longer follows from its start.
      if (!(doc.starts[r + 1] == out.next)) {
        doc.starts[r + 1] = std::move(out.next);
        if (r + 1 < doc.hashes.size()) doc.hashes[r + 1] = UNKNOWN;
      }
    } else {
      doc.hashes.push_back(h);
      doc.packed.push_back(pack(out.runs));
      doc.starts.push_back(std::move(out.next));
    }
    ++doc.good;
  }
#ifdef __GLIBC__
  // A long catch-up (a jump to the end of a large file) leaves the memory of
  // its temporary runs and states free but still held; give it back.
  if (tokenized_ - tokenized_before > 10'000) malloc_trim(0);
#endif
}

// A row's runs as bytes: a tag (0 runs follow, 1 highlighting failed), then
// per run its length and style index as LEB128 numbers; the runs cover the
// line from its start. Most rows fit in a string's own storage.
std::string HighlightCache::pack(const LineRuns& runs) {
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
  for (const highlight::StyledRun& run : *runs) {
    auto it = std::find(styles_.begin(), styles_.end(), run.style);
    if (it == styles_.end()) it = styles_.insert(styles_.end(), run.style);
    put(run.end - run.start);
    put(static_cast<std::size_t>(it - styles_.begin()));
  }
  return out;
}

void HighlightCache::unpack(std::string_view packed, LineRuns& out) const {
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
  std::vector<highlight::StyledRun>& runs = out ? *out : out.emplace();
  runs.clear();
  std::size_t start = 0;
  while (at < packed.size()) {
    const std::size_t length = get();
    const std::size_t style = get();
    runs.push_back(highlight::StyledRun{start, start + length, styles_[style]});
    start += length;
  }
}

const std::vector<LineRuns>& HighlightCache::rows(buffer::Buffer& buffer, std::size_t first, std::size_t last) {
  last = std::min(last, buffer.line_count());
  first = std::min(first, last);
  if (mode_ == Mode::FromLineZero) return rows_from_line_zero(buffer, first, last);

  const std::string_view key = key_of(buffer);
  auto found = documents_.find(key);
  if (found == documents_.end()) found = documents_.emplace(std::string(key), Document{}).first;
  Document& doc = found->second;
  synchronise(doc, buffer);
  extend(doc, buffer, last);

  // Assigned in place, so the row vectors keep their storage from frame to frame.
  out_.resize(last - first);
  for (std::size_t r = first; r < last; ++r) unpack(doc.packed[r], out_[r - first]);
  return out_;
}

const std::vector<LineRuns>& HighlightCache::rows_from_line_zero(const buffer::Buffer& buffer, std::size_t first,
                                                                 std::size_t last) {
  std::vector<std::string> lines;
  lines.reserve(last);
  for (std::size_t r = 0; r < last; ++r) lines.emplace_back(buffer.line(r));
  tokenized_ += last;
  const auto spans = highlight::highlighter().highlight_lines(buffer.extension_lower(), lines, last);
  out_.clear();
  for (std::size_t r = first; r < last; ++r) {
    // An empty list marks a line the highlighter failed on.
    if (spans[r].empty()) {
      out_.emplace_back();
      continue;
    }
    std::vector<highlight::StyledRun>& runs = out_.emplace_back().emplace();
    std::size_t at = 0;
    for (const highlight::StyledSpan& s : spans[r]) {
      runs.push_back(highlight::StyledRun{at, at + s.text.size(), s.style});
      at += s.text.size();
    }
  }
  return out_;
}

}  // namespace ui

#include "ui/highlight_cache.hpp"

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

std::string HighlightCache::key_of(const buffer::Buffer& buffer) {
  // Tabs never share a path (opening one that is open switches to it), and a
  // buffer's path never changes, so the path names the buffer across moves
  // of the tabs vector. A new buffer reports row 0 as changed, so one opened
  // again under a closed tab's path starts from scratch.
  return buffer.path ? buffer.path->native() : std::string();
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
  if (dirty < hashes.size()) {
    // Line count changes are put right after the first changed row, so that
    // an edit of one place (the usual case) keeps every later row aligned
    // with its cached self. Wherever the change really was, rows whose text
    // differs from the cached one fail their hash check below.
    const auto at = static_cast<std::ptrdiff_t>(dirty + 1);
    if (delta > 0) {
      hashes.insert(hashes.begin() + at, static_cast<std::size_t>(delta), UNKNOWN);
      starts.insert(starts.begin() + at, static_cast<std::size_t>(delta), highlight::LineState{});
    } else if (delta < 0) {
      const std::size_t count = std::min(static_cast<std::size_t>(-delta), hashes.size() - static_cast<std::size_t>(at));
      hashes.erase(hashes.begin() + at, hashes.begin() + at + static_cast<std::ptrdiff_t>(count));
      starts.erase(starts.begin() + at, starts.begin() + at + static_cast<std::ptrdiff_t>(count));
    }
    // The changed row and the inserted ones lost the link between their
    // cached start, text and end.
    const std::size_t seam_end = std::min(hashes.size(), dirty + 1 + static_cast<std::size_t>(std::max<std::ptrdiff_t>(delta, 0)));
    std::fill(hashes.begin() + static_cast<std::ptrdiff_t>(dirty), hashes.begin() + static_cast<std::ptrdiff_t>(seam_end), UNKNOWN);
  }
  if (hashes.size() > n) {
    hashes.resize(n);
    starts.resize(n + 1);
  }
  doc.good = std::min({doc.good, dirty, hashes.size()});

  std::unordered_map<std::size_t, RowRuns> moved;
  for (auto& [row, runs] : doc.window) {
    if (row <= dirty) {
      moved.emplace(row, std::move(runs));
    } else {
      const auto to = static_cast<std::ptrdiff_t>(row) + delta;
      if (to > static_cast<std::ptrdiff_t>(dirty)) moved.emplace(static_cast<std::size_t>(to), std::move(runs));
    }
  }
  doc.window = std::move(moved);
}

void HighlightCache::extend(Document& doc, const buffer::Buffer& buffer, std::size_t upto, std::size_t first,
                            std::size_t last) {
  while (doc.good < upto) {
    const std::size_t r = doc.good;
    const std::string_view line = buffer.line(r);
    const std::uint64_t h = hash_of(line);
    const bool cached = r < doc.hashes.size();
    // Same start, same text: the cached end state holds.
    if (cached && doc.hashes[r] == h) {
      ++doc.good;
      continue;
    }
    highlight::HighlightedLine out = tokenize(doc.starts[r], line);
    if (cached) {
      doc.hashes[r] = h;
      // The first row that ends where it ended before stops the re-tokenizing;
      // otherwise the next row's cached end no longer follows from its start.
      if (!(doc.starts[r + 1] == out.next)) {
        doc.starts[r + 1] = std::move(out.next);
        if (r + 1 < doc.hashes.size()) doc.hashes[r + 1] = UNKNOWN;
      }
    } else {
      doc.hashes.push_back(h);
      doc.starts.push_back(std::move(out.next));
    }
    if (r >= first && r < last) doc.window[r] = RowRuns{h, doc.starts[r], std::move(out.runs)};
    ++doc.good;
  }
}

const std::vector<LineRuns>& HighlightCache::rows(buffer::Buffer& buffer, std::size_t first, std::size_t last) {
  last = std::min(last, buffer.line_count());
  first = std::min(first, last);
  if (mode_ == Mode::FromLineZero) return rows_from_line_zero(buffer, first, last);

  Document& doc = documents_[key_of(buffer)];
  synchronise(doc, buffer);
  extend(doc, buffer, last, first, last);

  // Keep runs only near the view, so paging through a large file does not
  // leave the runs of every line behind.
  const std::size_t margin = std::max<std::size_t>(last - first, 1);
  std::erase_if(doc.window, [&](const auto& e) { return e.first + margin < first || e.first >= last + margin; });

  // Assigned in place, so the row vectors keep their storage from frame to frame.
  out_.resize(last - first);
  for (std::size_t r = first; r < last; ++r) {
    const std::string_view line = buffer.line(r);
    const std::uint64_t h = hash_of(line);
    auto it = doc.window.find(r);
    if (it == doc.window.end() || it->second.hash != h || !(it->second.start == doc.starts[r])) {
      highlight::HighlightedLine hl = tokenize(doc.starts[r], line);
      it = doc.window.insert_or_assign(r, RowRuns{h, doc.starts[r], std::move(hl.runs)}).first;
    }
    out_[r - first] = it->second.runs;
  }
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

#include "buffer/lines.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace buffer {

Lines::Lines() {
  auto c = std::make_shared<Chunk>();
  c->starts = {0, 0};
  chunks_.push_back(std::move(c));
  first_rows_ = {0, 1};
}

Lines Lines::from_text(std::string_view text) { return from_text(text, Limits{}); }

Lines Lines::from_text(std::string_view text, Limits limits) {
  Lines out;
  out.limits_ = limits;
  out.chunks_.clear();
  // Pieces of one chunk are found first so its text is allocated once, exactly.
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  pieces.reserve(limits.fill_lines);
  std::size_t pos = 0;
  while (pos < text.size()) {
    pieces.clear();
    std::size_t bytes = 0;
    while (pos < text.size() && pieces.size() < limits.fill_lines && bytes < limits.max_bytes / 2) {
      const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
      std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data())
                           : text.size();
      const std::size_t next = nl ? end + 1 : end;
      if (nl && end > pos && text[end - 1] == '\r') --end;
      pieces.emplace_back(pos, end);
      bytes += end - pos;
      pos = next;
    }
    auto chunk = std::make_shared<Chunk>();
    chunk->text.reserve(bytes);
    chunk->starts.reserve(pieces.size() + 1);
    chunk->starts.push_back(0);
    for (const auto& [b, e] : pieces) {
      chunk->text.append(text.data() + b, e - b);
      chunk->starts.push_back(chunk->text.size());
    }
    out.chunks_.push_back(std::move(chunk));
  }
  if (out.chunks_.empty()) {
    auto c = std::make_shared<Chunk>();
    c->starts = {0, 0};
    out.chunks_.push_back(std::move(c));
  }
  out.renumber_from(0);
  return out;
}

Lines::Place Lines::locate(std::size_t row) const {
  // first_rows_ is strictly increasing (no empty chunks), so the chunk is the
  // last one starting at or before `row`.
  const auto it = std::upper_bound(first_rows_.begin(), first_rows_.end() - 1, row);
  const std::size_t k = static_cast<std::size_t>(it - first_rows_.begin()) - 1;
  return {k, row - first_rows_[k]};
}

std::string_view Lines::line(std::size_t row) const {
  const Place p = locate(row);
  return chunks_[p.chunk]->line(p.index);
}

std::string Lines::joined() const {
  std::size_t total = 0;
  for (const auto& c : chunks_) total += c->text.size() + c->lines();
  std::string out;
  out.reserve(total);
  for (const auto& c : chunks_) {
    for (std::size_t i = 0; i < c->lines(); ++i) {
      out.append(c->line(i));
      out.push_back('\n');
    }
  }
  return out;
}

Lines::Chunk& Lines::writable(std::size_t k) {
  if (chunks_[k].use_count() > 1) chunks_[k] = std::make_shared<Chunk>(*chunks_[k]);
  return *chunks_[k];
}

void Lines::insert(std::size_t row, std::size_t byte, std::string_view s) {
  const Place p = locate(row);
  Chunk& c = writable(p.chunk);
  c.text.insert(c.starts[p.index] + byte, s);
  for (std::size_t i = p.index + 1; i < c.starts.size(); ++i) c.starts[i] += s.size();
  rebalance(p.chunk);
}

void Lines::erase(std::size_t row, std::size_t byte, std::size_t count) {
  const Place p = locate(row);
  Chunk& c = writable(p.chunk);
  c.text.erase(c.starts[p.index] + byte, count);
  for (std::size_t i = p.index + 1; i < c.starts.size(); ++i) c.starts[i] -= count;
  rebalance(p.chunk);
}

void Lines::split(std::size_t row, std::size_t byte, std::string_view prefix) {
  const Place p = locate(row);
  Chunk& c = writable(p.chunk);
  // Room first, so that nothing below can fail half-way.
  c.text.reserve(c.text.size() + prefix.size());
  c.starts.reserve(c.starts.size() + 1);
  const std::size_t cut = c.starts[p.index] + byte;
  c.text.insert(cut, prefix);
  for (std::size_t i = p.index + 1; i < c.starts.size(); ++i) c.starts[i] += prefix.size();
  c.starts.insert(c.starts.begin() + static_cast<std::ptrdiff_t>(p.index) + 1, cut);
  rebalance(p.chunk);
}

void Lines::insert_lines(std::size_t row, std::size_t byte, const std::vector<std::string_view>& pieces) {
  if (pieces.empty()) return;
  const Place p = locate(row);
  Chunk& c = writable(p.chunk);
  const std::size_t cut = c.starts[p.index] + byte;
  std::string added;
  std::vector<std::size_t> breaks;  // where each new line starts
  breaks.reserve(pieces.size() - 1);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) breaks.push_back(cut + added.size());
    added += pieces[i];
  }
  c.starts.reserve(c.starts.size() + breaks.size());
  c.text.insert(cut, added);
  for (std::size_t i = p.index + 1; i < c.starts.size(); ++i) c.starts[i] += added.size();
  c.starts.insert(c.starts.begin() + static_cast<std::ptrdiff_t>(p.index) + 1, breaks.begin(), breaks.end());
  // Splitting in halves brings even a chunk of a huge paste back to size.
  rebalance(p.chunk);
}

void Lines::join_with_next(std::size_t row) {
  const Place p = locate(row);
  if (p.index + 1 < chunks_[p.chunk]->lines()) {
    // Both lines in one chunk: dropping the boundary between them joins them.
    Chunk& c = writable(p.chunk);
    c.starts.erase(c.starts.begin() + static_cast<std::ptrdiff_t>(p.index) + 1);
    rebalance(p.chunk);
    return;
  }
  // The next line opens the following chunk: move it over.
  const std::size_t k = p.chunk;
  Chunk& next = writable(k + 1);
  const std::size_t len = next.starts[1];
  Chunk& c = writable(k);
  c.text.append(next.text, 0, len);
  c.starts.back() = c.text.size();
  next.text.erase(0, len);
  next.starts.erase(next.starts.begin());
  for (auto& s : next.starts) s -= len;
  if (next.lines() == 0) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    first_rows_.erase(first_rows_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  } else {
    rebalance(k + 1);
  }
  rebalance(k);
}

void Lines::rebalance(std::size_t k) noexcept {
  try {
    try_rebalance(k);
  } catch (const std::bad_alloc&) {
    // Every allocation in try_rebalance comes before the change it serves,
    // so the chunks are whole; only the row table may need fixing.
    renumber_from(0);
  }
}

void Lines::try_rebalance(std::size_t k) {
  const std::size_t n = chunks_[k]->lines();
  if (n > limits_.max_lines || (n > 1 && chunks_[k]->text.size() > limits_.max_bytes)) {
    // Cut at the middle line, or at the line boundary nearest the middle
    // byte when the chunk is too large in bytes.
    Chunk& c = writable(k);
    std::size_t mid = n / 2;
    if (c.text.size() > limits_.max_bytes) {
      const auto half = c.text.size() / 2;
      mid = static_cast<std::size_t>(
          std::upper_bound(c.starts.begin() + 1, c.starts.end() - 1, half) - c.starts.begin());
      mid = std::clamp<std::size_t>(mid, 1, n - 1);
    }
    auto tail = std::make_shared<Chunk>();
    const std::size_t cut = c.starts[mid];
    tail->text.assign(c.text, cut);
    tail->starts.assign(c.starts.begin() + static_cast<std::ptrdiff_t>(mid), c.starts.end());
    for (auto& s : tail->starts) s -= cut;
    chunks_.reserve(chunks_.size() + 1);
    first_rows_.reserve(first_rows_.size() + 1);
    // Nothing from here on allocates (shrink_to_fit keeps the text if it cannot).
    c.text.resize(cut);
    c.text.shrink_to_fit();
    c.starts.resize(mid + 1);
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(tail));
    first_rows_.insert(first_rows_.begin() + static_cast<std::ptrdiff_t>(k) + 1, 0);
    renumber_from(k);
    // A half can still be over a limit (one huge line among many short ones).
    rebalance(k + 1);
    rebalance(k);
    return;
  }
  if (n < limits_.min_lines && chunks_.size() > 1) {
    // Merge with the smaller neighbour when the result stays well inside the
    // split limits, so a merge never triggers a split back.
    std::size_t other = k + 1;
    if (k + 1 == chunks_.size() ||
        (k > 0 && chunks_[k - 1]->text.size() < chunks_[k + 1]->text.size())) {
      other = k - 1;
    }
    const std::size_t a = std::min(k, other);
    const Chunk& left = *chunks_[a];
    const Chunk& right = *chunks_[a + 1];
    if (left.lines() + right.lines() <= limits_.max_lines * 3 / 4 &&
        left.text.size() + right.text.size() <= limits_.max_bytes / 2) {
      Chunk& dst = writable(a);
      const Chunk& src = *chunks_[a + 1];
      const std::size_t base = dst.text.size();
      dst.starts.reserve(dst.starts.size() + src.lines());
      dst.text.append(src.text);
      for (std::size_t i = 1; i < src.starts.size(); ++i) dst.starts.push_back(base + src.starts[i]);
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(a) + 1);
      first_rows_.erase(first_rows_.begin() + static_cast<std::ptrdiff_t>(a) + 1);
      renumber_from(a);
      return;
    }
  }
  renumber_from(k);
}

std::size_t Lines::chunk_bytes(const Chunk& c) noexcept {
  // The chunk with its shared-pointer control block, its text and its line starts.
  constexpr std::size_t CONTROL_BLOCK = 16;
  return sizeof(Chunk) + CONTROL_BLOCK + c.text.capacity() + 1 + c.starts.capacity() * sizeof(std::size_t);
}

std::size_t Lines::bytes_not_in(const Lines& other) const noexcept {
  std::size_t bytes = chunks_.capacity() * sizeof(chunks_[0]) + first_rows_.capacity() * sizeof(std::size_t);
  // Edits leave a shared head and tail in both lists; only the chunks
  // between may be missing from `other`.
  const std::size_t n = chunks_.size(), m = other.chunks_.size();
  std::size_t head = 0;
  while (head < n && head < m && chunks_[head] == other.chunks_[head]) ++head;
  std::size_t tail = 0;
  while (tail < n - head && tail < m - head && chunks_[n - 1 - tail] == other.chunks_[m - 1 - tail]) ++tail;
  const auto theirs_begin = other.chunks_.begin() + static_cast<std::ptrdiff_t>(head);
  const auto theirs_end = other.chunks_.end() - static_cast<std::ptrdiff_t>(tail);
  for (std::size_t i = head; i < n - tail; ++i) {
    // Usually a chunk or two on each side; after a typing run that jumped
    // about, more, still without allocating.
    if (std::find(theirs_begin, theirs_end, chunks_[i]) == theirs_end) bytes += chunk_bytes(*chunks_[i]);
  }
  return bytes;
}

void Lines::renumber_from(std::size_t k) {
  first_rows_.resize(chunks_.size() + 1);
  if (k == 0) first_rows_[0] = 0;
  for (std::size_t i = k; i < chunks_.size(); ++i) first_rows_[i + 1] = first_rows_[i] + chunks_[i]->lines();
}

std::size_t Lines::first_difference(const Lines& other) const {
  // Walk both line lists together; where both sit at the start of the same
  // shared chunk, skip it whole. Chunk boundaries realign after an edit's
  // split or merge, so only the edited region is compared line by line.
  const std::size_t end = std::min(line_count(), other.line_count());
  std::size_t row = 0, i = 0, a = 0, j = 0, b = 0;
  while (row < end) {
    const Chunk& x = *chunks_[i];
    const Chunk& y = *other.chunks_[j];
    if (a == 0 && b == 0 && &x == &y) {
      row += x.lines();
      ++i;
      ++j;
      continue;
    }
    if (x.line(a) != y.line(b)) return row;
    ++row;
    if (++a == x.lines()) {
      ++i;
      a = 0;
    }
    if (++b == y.lines()) {
      ++j;
      b = 0;
    }
  }
  return line_count() == other.line_count() ? static_cast<std::size_t>(-1) : end;
}

}  // namespace buffer

#include "gui/state/document_text.hpp"

#include <algorithm>
#include <cstring>

namespace gui {
namespace {

// Room made at each growth, so typing reallocates once per so many bytes;
// a share of the size keeps pasting into large texts from growing often.
constexpr std::size_t MIN_GAP = 4096;
constexpr std::size_t MAX_GAP = 1 << 20;
// A gap this much larger than the text (a whole-text removal) is given back.
constexpr std::size_t SHRINK_AT = 4 * MAX_GAP;

}  // namespace

DocumentText& DocumentText::operator=(std::string text) {
  bytes_ = std::move(text);
  gap_ = bytes_.size();
  gap_length_ = 0;
  return *this;
}

void DocumentText::move_gap(std::size_t to) const {
  if (to == gap_ || gap_length_ == 0) {
    gap_ = to;
    return;
  }
  char* b = bytes_.data();
  if (to < gap_) {
    std::memmove(b + to + gap_length_, b + to, gap_ - to);
  } else {
    std::memmove(b + gap_, b + gap_ + gap_length_, to - gap_);
  }
  gap_ = to;
}

std::string_view DocumentText::view(std::size_t from, std::size_t to) const {
  // The gap leaves the range at its nearer end: only the range's bytes move.
  if (gap_ > from && gap_ < to && gap_length_ != 0) move_gap(gap_ - from <= to - gap_ ? from : to);
  const std::size_t at = from < gap_ ? from : from + gap_length_;
  return {bytes_.data() + at, to - from};
}

void DocumentText::append_to(std::string& out, std::size_t from, std::size_t count) const {
  const std::size_t to = from + count;
  if (from < gap_) out.append(bytes_, from, std::min(to, gap_) - from);
  if (to > gap_) {
    const std::size_t after = std::max(from, gap_);
    out.append(bytes_, after + gap_length_, to - after);
  }
}

std::string DocumentText::substr(std::size_t from, std::size_t count) const {
  std::string out;
  out.reserve(count);
  append_to(out, from, count);
  return out;
}

bool DocumentText::matches(std::size_t at, std::string_view s) const {
  if (at > size() || s.size() > size() - at) return false;
  const std::size_t to = at + s.size();
  const std::size_t before = at < gap_ ? std::min(to, gap_) - at : 0;
  if (before != 0 && std::memcmp(bytes_.data() + at, s.data(), before) != 0) return false;
  const std::size_t rest = s.size() - before;
  return rest == 0 || std::memcmp(bytes_.data() + at + before + gap_length_, s.data() + before, rest) == 0;
}

std::size_t DocumentText::find(char c, std::size_t from) const {
  auto search = [&](std::size_t lo, std::size_t hi) -> std::size_t {
    if (lo >= hi) return std::string::npos;
    const void* p = std::memchr(bytes_.data() + lo, c, hi - lo);
    return p ? static_cast<std::size_t>(static_cast<const char*>(p) - bytes_.data()) : std::string::npos;
  };
  if (from < gap_) {
    if (const std::size_t i = search(from, gap_); i != std::string::npos) return i;
    from = gap_;
  }
  const std::size_t i = search(from + gap_length_, bytes_.size());
  return i == std::string::npos ? i : i - gap_length_;
}

void DocumentText::regrow(std::size_t need) {
  const std::size_t text = size();
  const std::size_t room = need + std::clamp(text / 64, MIN_GAP, MAX_GAP);
  std::string grown;
  grown.resize(text + room);
  std::memcpy(grown.data(), bytes_.data(), gap_);
  std::memcpy(grown.data() + gap_ + room, bytes_.data() + gap_ + gap_length_, text - gap_);
  bytes_ = std::move(grown);
  gap_length_ = room;
}

void DocumentText::replace(std::size_t byte, std::size_t removed, std::string_view inserted) {
  // The removed bytes join the gap wherever it was, then the inserted fill it.
  if (byte + removed <= gap_) {
    move_gap(byte + removed);
  } else if (byte > gap_) {
    move_gap(byte);
  }
  // Now [byte, byte + removed) borders or straddles the gap.
  const std::size_t before = gap_ > byte ? gap_ - byte : 0;
  gap_ -= before;
  gap_length_ += removed;
  if (inserted.size() > gap_length_) regrow(inserted.size());
  if (!inserted.empty()) std::memcpy(bytes_.data() + gap_, inserted.data(), inserted.size());
  gap_ += inserted.size();
  gap_length_ -= inserted.size();
  if (gap_length_ > SHRINK_AT && gap_length_ > size()) regrow(0);
}

}  // namespace gui

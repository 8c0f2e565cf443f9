#include "gui/state/saved_text.hpp"

#include <algorithm>

namespace gui {

void SavedText::mark(const DocumentText& text) {
  known_ = true;
  size_ = saved_size_ = text.size();
  windows_.clear();
  windows_.shrink_to_fit();
  span_differs_.reset();
}

void SavedText::forget() {
  known_ = false;
  windows_.clear();
  windows_.shrink_to_fit();
  span_differs_.reset();
}

void SavedText::seen(const DocumentText& text) {
  if (text.size() != size_) forget();
}

void SavedText::replace(DocumentText& text, std::size_t byte, std::size_t removed, std::string_view inserted) {
  if (known_ && text.size() != size_) forget();
  if (!known_) {
    text.replace(byte, removed, inserted);
    size_ = text.size();
    return;
  }
  span_differs_.reset();
  const std::size_t end = byte + removed;
  // The windows the edit overlaps or touches become one with it.
  const auto first = std::partition_point(windows_.begin(), windows_.end(),
                                          [&](const Window& w) { return w.end() < byte; });
  const auto last = std::partition_point(first, windows_.end(), [&](const Window& w) { return w.start <= end; });
  Window joined;
  joined.start = first != last ? std::min(byte, first->start) : byte;
  const std::size_t joined_end = first != last ? std::max(end, std::prev(last)->end()) : end;
  // Between and around the windows the text still is the saved content.
  std::size_t at = joined.start;
  for (auto w = first; w != last; ++w) {
    text.append_to(joined.saved, at, w->start - at);
    joined.saved += w->saved;
    at = w->end();
  }
  text.append_to(joined.saved, at, joined_end - at);
  joined.length = joined_end - joined.start - removed + inserted.size();

  text.replace(byte, removed, inserted);
  size_ = text.size();
  const auto after = windows_.erase(first, last);
  for (auto w = after; w != windows_.end(); ++w) w->start = w->start - removed + inserted.size();
  // Typing a character and erasing it again leaves nothing to remember.
  if (joined.length != joined.saved.size() || !text.matches(joined.start, joined.saved))
    windows_.insert(after, std::move(joined));
}

bool SavedText::differs(const DocumentText& text) const {
  if (!known_ || text.size() != size_ || size_ != saved_size_) return true;
  if (windows_.empty()) return false;
  // One window of equal length holds bytes other than the saved ones.
  if (windows_.size() == 1) return true;
  if (!span_differs_) span_differs_ = span_differs(text);
  return *span_differs_;
}

// Windows of unequal lengths may still line up into the saved bytes (a
// character erased at one end and typed at the other), so the whole span
// from the first window to the last is compared, piece by piece.
bool SavedText::span_differs(const DocumentText& text) const {
  std::size_t cur = windows_.front().start;
  // Between windows the saved bytes are the text's own, shifted.
  auto same_as_text = [&](std::size_t from, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
      const std::size_t step = std::min<std::size_t>(n - done, 1 << 16);
      if (!text.matches(cur + done, text.substr(from + done, step))) return false;
      done += step;
    }
    cur += n;
    return true;
  };
  auto same = [&](std::string_view saved) {
    const bool equal = text.matches(cur, saved);
    cur += saved.size();
    return equal;
  };
  std::size_t at = cur;
  for (const Window& w : windows_) {
    if (!same_as_text(at, w.start - at) || !same(w.saved)) return true;
    at = w.end();
  }
  return false;
}

std::optional<std::string> SavedText::content(const DocumentText& text) const {
  if (!known_ || text.size() != size_) return std::nullopt;
  std::string saved;
  saved.reserve(saved_size_);
  std::size_t at = 0;
  for (const Window& w : windows_) {
    text.append_to(saved, at, w.start - at);
    saved += w.saved;
    at = w.end();
  }
  text.append_to(saved, at, text.size() - at);
  return saved;
}

std::size_t SavedText::held_bytes() const {
  std::size_t n = 0;
  for (const Window& w : windows_) n += w.saved.capacity();
  return n;
}

}  // namespace gui

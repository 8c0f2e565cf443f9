/*
 * Keeps an ascending list of the byte offsets where lines begin, so that finding a byte's line is
 * a binary search. rebuild fills it from a whole text, and replaced then corrects it for one edit
 * without reading the rest. The first entry stays 0, which line_of relies on.
 */
#include "gui/state/line_index.hpp"

#include <algorithm>
#include <cstring>

namespace gui {

void LineIndex::rebuild(std::string_view text) {
  // Counted first, so an 8 MiB file's index is allocated once, not grown.
  const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  starts_.clear();
  starts_.reserve(breaks + 1);
  starts_.push_back(0);
  const char* data = text.data();
  const char* end = data + text.size();
  for (const char* p = data; p < end;) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (!lf) break;
    p = static_cast<const char*>(lf) + 1;
    starts_.push_back(static_cast<std::size_t>(p - data));
  }
}

// In "ab\ncd\nef" the starts are 0, 3, 6. Putting "xy" for the "\n" at byte 2 drops 3, moves 6 by
// +1 to 7 and leaves 0, 7.
void LineIndex::replaced(std::size_t byte, std::size_t removed, std::string_view inserted) {
  // Line starts in (byte, byte + removed] came from removed "\n"s.
  auto first = std::upper_bound(starts_.begin(), starts_.end(), byte);
  auto last = std::upper_bound(first, starts_.end(), byte + removed);
  const std::ptrdiff_t delta = static_cast<std::ptrdiff_t>(inserted.size()) - static_cast<std::ptrdiff_t>(removed);
  // Shifted before the list is resized, since erasing or inserting would invalidate `last`.
  for (auto it = last; it != starts_.end(); ++it) *it = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(*it) + delta);
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < inserted.size(); ++i)
    if (inserted[i] == '\n') added.push_back(byte + i + 1);
  // Overwrite the dropped slots first, so a typed line break moves the tail once.
  const auto dropped = static_cast<std::size_t>(last - first);
  const std::size_t reuse = std::min(dropped, added.size());
  std::copy_n(added.begin(), reuse, first);
  if (dropped > reuse) {
    starts_.erase(first + static_cast<std::ptrdiff_t>(reuse), last);
  } else if (added.size() > reuse) {
    starts_.insert(first + static_cast<std::ptrdiff_t>(reuse), added.begin() + static_cast<std::ptrdiff_t>(reuse),
                   added.end());
  }
}

namespace {

template <class Text>
std::size_t content_end_in(const std::vector<std::size_t>& starts, const Text& text, std::size_t line) {
  std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
  // Only a "\r" with a "\n" after it is cut off; one at the very end of the text stays content.
  // The first test keeps end - 1 within this line.
  if (end > starts[line] && end < text.size() && text[end] == '\n' && text[end - 1] == '\r') --end;
  return end;
}

}  // namespace

std::size_t LineIndex::content_end(std::string_view text, std::size_t line) const {
  return content_end_in(starts_, text, line);
}
std::size_t LineIndex::content_end(const DocumentText& text, std::size_t line) const {
  return content_end_in(starts_, text, line);
}

std::size_t LineIndex::line_of(std::size_t byte) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), byte) - starts_.begin()) - 1;
}

}  // namespace gui

#include "ui/highlight_cache.hpp"

#include <algorithm>

namespace ui {
namespace {

class BufferLines final : public highlight::LineSource {
 public:
  explicit BufferLines(const buffer::Buffer& buffer) : buffer_(buffer) {}
  std::size_t line_count() const override { return buffer_.line_count(); }
  std::string_view line(std::size_t i) const override { return buffer_.line(i); }
  void for_each_line(std::size_t first, const std::function<bool(std::string_view)>& f) const override {
    buffer_.for_each_line(first, f);
  }

 private:
  const buffer::Buffer& buffer_;
};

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
    const bool gone =
        std::none_of(open.begin(), open.end(), [&](const buffer::Buffer& b) { return key_of(b) == entry.first; });
    if (gone) tokenized_dropped_ += entry.second.tokenized_lines();
    return gone;
  });
}

bool HighlightCache::pending() const {
  return std::any_of(documents_.begin(), documents_.end(), [](const auto& entry) { return entry.second.pending(); });
}

void HighlightCache::allow_more_work() {
  for (auto& [key, cache] : documents_) cache.allow_more_work();
}

std::size_t HighlightCache::tokenized_lines() const {
  std::size_t total = tokenized_dropped_;
  for (const auto& [key, cache] : documents_) total += cache.tokenized_lines();
  return total;
}

highlight::LineCache& HighlightCache::cache_of(buffer::Buffer& buffer) {
  const std::string_view key = key_of(buffer);
  const std::string extension = buffer.extension_lower();
  auto found = documents_.find(key);
  if (found == documents_.end())
    found = documents_.emplace(std::string(key), highlight::LineCache(extension, mode_, limits_)).first;
  highlight::LineCache& cache = found->second;
  cache.set_extension(extension);
  // Highlighting from line 0 needs no news of changes; leaving them untaken
  // lets a test check a cached screen against it on the same buffer.
  if (mode_ == Mode::Cached) {
    const std::size_t dirty = buffer.take_first_dirty_row();
    if (dirty != buffer::Buffer::NO_ROW) cache.edited(dirty);
  }
  return cache;
}

const std::vector<LineRuns>& HighlightCache::rows(buffer::Buffer& buffer, std::size_t first, std::size_t last) {
  return cache_of(buffer).runs(BufferLines(buffer), first, last);
}

const std::vector<LineRuns>& HighlightCache::rows(buffer::Buffer& buffer, std::size_t first, std::size_t last,
                                                  std::span<const std::size_t> drawn) {
  return cache_of(buffer).runs(BufferLines(buffer), first, last, drawn);
}

}  // namespace ui

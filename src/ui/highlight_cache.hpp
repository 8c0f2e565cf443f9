#pragma once
// The terminal screen's highlighting: one highlight::LineCache per open
// buffer, told of the buffer's changes by its first dirty row.
//
// The cache must be the only caller of Buffer::take_first_dirty_row.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "buffer/buffer.hpp"
#include "highlight/line_cache.hpp"

namespace ui {

using highlight::LineRuns;

class HighlightCache {
 public:
  using Mode = highlight::LineCache::Mode;

  // The limits are a frame's (LineCache::frame_limits) unless a test
  // counts work that a slower build would spread over more frames.
  explicit HighlightCache(Mode mode = Mode::Cached,
                          highlight::LineCache::Limits limits = highlight::LineCache::frame_limits())
      : mode_(mode), limits_(limits) {}

  // The runs of rows [first, last) of `buffer`, one entry per row; valid
  // until the next call.
  const std::vector<LineRuns>& rows(buffer::Buffer& buffer, std::size_t first, std::size_t last);
  // The same where the view draws of row first + i only its first drawn[i]
  // bytes: runs may cover no more than those (see LineCache::runs).
  const std::vector<LineRuns>& rows(buffer::Buffer& buffer, std::size_t first, std::size_t last,
                                    std::span<const std::size_t> drawn);

  // Whether the last frame left a line uncoloured that more work may colour,
  // and letting the next frame do more (see LineCache::pending).
  bool pending() const;
  void allow_more_work();

  // Drops what is kept for buffers no longer open.
  void keep_only(const std::vector<buffer::Buffer>& open);

  // Lines handed to the tokenizer since construction (for tests and benchmarks).
  std::size_t tokenized_lines() const;

 private:
  static std::string_view key_of(const buffer::Buffer& buffer);
  highlight::LineCache& cache_of(buffer::Buffer& buffer);

  // Looked up by the path's text in place: no key string is made per frame.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  Mode mode_;
  highlight::LineCache::Limits limits_;
  std::unordered_map<std::string, highlight::LineCache, KeyHash, std::equal_to<>> documents_;
  // Tokenized lines of the caches already dropped.
  std::size_t tokenized_dropped_ = 0;
};

}  // namespace ui

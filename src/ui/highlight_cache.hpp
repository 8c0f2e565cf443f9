#pragma once
// Highlighting of the rows the editor view shows, without re-tokenizing the
// file from its first line on every frame.
//
// Per buffer it keeps the highlighter's state at the start of every row up
// to the deepest row drawn so far, the hash of the text each row was
// tokenized from, and that row's runs, packed into a few bytes, so that
// going back to rows highlighted before costs no tokenizing. On each frame it
// takes the buffer's first changed row, shifts the rows after it by the
// change in line count, and re-tokenizes from there only until a row ends
// in the state the cache already had for the row after it, provided that
// row's text is the one cached. The output is the same as highlighting
// from line 0 on every frame; only the work differs.
//
// The cache must be the only caller of Buffer::take_first_dirty_row.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "buffer/buffer.hpp"
#include "highlight/highlighter.hpp"

namespace ui {

// The styled runs of one line as byte offsets into the line's text followed
// by "\n"; nullopt where the highlighter failed on that line.
using LineRuns = std::optional<std::vector<highlight::StyledRun>>;

class HighlightCache {
 public:
  enum class Mode {
    Cached,
    // Every frame highlights from line 0, as if nothing were kept; for
    // measuring and for checking that the cache changes nothing.
    FromLineZero,
  };

  explicit HighlightCache(Mode mode = Mode::Cached) : mode_(mode) {}

  // The runs of rows [first, last) of `buffer`, one entry per row; valid
  // until the next call.
  const std::vector<LineRuns>& rows(buffer::Buffer& buffer, std::size_t first, std::size_t last);

  // Drops what is kept for buffers no longer open.
  void keep_only(const std::vector<buffer::Buffer>& open);

  // Lines handed to the tokenizer since construction (for tests and benchmarks).
  std::size_t tokenized_lines() const { return tokenized_; }

 private:
  struct Document {
    std::string extension;
    std::size_t line_count = 0;  // of the buffer when last synchronised
    // starts[i]: the state at the start of row i, for i <= hashes.size();
    // hashes[i]: the hash of the text row i had when starts[i + 1] was made.
    std::vector<highlight::LineState> starts;
    std::vector<std::uint64_t> hashes;
    // packed[i]: the runs of row i, made with hashes[i] from starts[i].
    std::vector<std::string> packed;
    // starts[0 .. good] hold for the buffer's current text.
    std::size_t good = 0;
  };

  static std::string_view key_of(const buffer::Buffer& buffer);
  void synchronise(Document& doc, buffer::Buffer& buffer);
  void extend(Document& doc, const buffer::Buffer& buffer, std::size_t upto);
  highlight::HighlightedLine tokenize(const highlight::LineState& start, std::string_view line);
  std::string pack(const LineRuns& runs);
  void unpack(std::string_view packed, LineRuns& out) const;
  const std::vector<LineRuns>& rows_from_line_zero(const buffer::Buffer& buffer, std::size_t first, std::size_t last);

  // Looked up by the path's text in place: no key string is made per frame.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  Mode mode_;
  std::unordered_map<std::string, Document, KeyHash, std::equal_to<>> documents_;
  std::vector<LineRuns> out_;
  // Styles of packed runs by index; a theme has a few dozen.
  std::vector<highlight::SpanStyle> styles_;
  std::string scratch_;
  std::size_t tokenized_ = 0;
};

}  // namespace ui

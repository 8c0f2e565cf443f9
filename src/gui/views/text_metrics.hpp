#pragma once
// Widths of the code font's characters in pixels, from byte ranges of the
// text, for laying out only what a frame shows: a table for ASCII, the font itself for the rest (a glyph it lacks
// measures as its fallback, as it is drawn).
#include <cstddef>
#include <string_view>

#include "gui/state/document_text.hpp"
#include "gui/state/text_units.hpp"

struct ImFontBaked;

namespace gui {

inline constexpr char32_t BYTE_ORDER_MARK = U'\uFEFF';

class TextMetrics {
 public:
  // `baked` is the code font at its size, valid for the current frame.
  explicit TextMetrics(ImFontBaked* baked);

  // The width of the character at [byte, next) of `text`.
  float advance(std::string_view text, std::size_t byte, std::size_t next) const;
  // Summed in double: a line of millions of characters reaches tens of
  // millions of pixels, past where a float still counts single pixels.
  double width(std::string_view text, std::size_t from, std::size_t to) const;
  // The character boundary in [from, to] nearest to `x` from `from`'s left edge.
  std::size_t byte_at_x(std::string_view text, std::size_t from, std::size_t to, double x) const;
  // The same over a document's range, made contiguous first.
  double width(const DocumentText& text, std::size_t from, std::size_t to) const {
    return width(text.view(from, to), 0, to - from);
  }
  std::size_t byte_at_x(const DocumentText& text, std::size_t from, std::size_t to, double x) const {
    return from + byte_at_x(text.view(from, to), 0, to - from, x);
  }
  float space() const { return ascii_[' ']; }
  // `n` characters as wide as a space: the room the widest line takes.
  float columns_width(Chars n) const { return static_cast<float>(count(n)) * space(); }

 private:
  ImFontBaked* baked_;
  float ascii_[128];
};

}  // namespace gui

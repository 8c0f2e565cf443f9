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

// How the view draws a character other than with its own glyph in its turn.
enum class CharShape {
  Plain,
  Hidden,        // a byte order mark at the start: not drawn, no room
  Marked,        // a control, direction or invisible character: the visible mark in its place
  OverPrevious,  // a combining mark or another zero-width character: over the character before, no room
};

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
  // The same over a document's range, made contiguous first. The piece
  // starts a byte early past the text's start: only there is a byte 0 a
  // byte order mark's place.
  double width(const DocumentText& text, std::size_t from, std::size_t to) const {
    const std::size_t base = from > 0 ? from - 1 : 0;
    return width(text.view(base, to), from - base, to - base);
  }
  std::size_t byte_at_x(const DocumentText& text, std::size_t from, std::size_t to, double x) const {
    const std::size_t base = from > 0 ? from - 1 : 0;
    return base + byte_at_x(text.view(base, to), from - base, to - base, x);
  }
  float space() const { return ascii_[' ']; }
  static CharShape shape(std::string_view text, std::size_t byte, std::size_t next);
  // An ASCII control shown as the visible mark: all but the tab, which
  // the font lays out itself.
  static constexpr bool ascii_marked(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }
  // `n` characters as wide as a space: the room the widest line takes.
  float columns_width(Chars n) const { return static_cast<float>(count(n)) * space(); }

 private:
  ImFontBaked* baked_;
  float ascii_[128];
  float mark_ = 0.0f;  // the visible mark's width
};

}  // namespace gui

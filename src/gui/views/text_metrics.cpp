/*
 * Measures text in pixels and maps a pixel offset back to a byte. ASCII widths come from a table
 * filled on construction, while other characters are decoded and classified on each call. Both
 * width and byte_at_x add up the same advances, so a position found by one agrees with the other.
 */
#include "gui/views/text_metrics.hpp"

#include "gui/state/text_units.hpp"
#include "imgui.h"
#include "imgui_internal.h"
#include "text/visible.hpp"
#include "text/width.hpp"

namespace gui {

TextMetrics::TextMetrics(ImFontBaked* baked) : baked_(baked) {
  mark_ = baked->GetCharAdvance(static_cast<ImWchar>(text::VISIBLE_MARK));
  for (int c = 0; c < 128; ++c)
    ascii_[c] = ascii_marked(static_cast<unsigned char>(c)) ? mark_ : baked->GetCharAdvance(static_cast<ImWchar>(c));
}

CharShape TextMetrics::shape(std::string_view text, std::size_t byte, std::size_t next) {
  const auto lead = static_cast<unsigned char>(text[byte]);
  if (lead < 0x80) return ascii_marked(lead) ? CharShape::Marked : CharShape::Plain;
  unsigned int c = IM_UNICODE_CODEPOINT_INVALID;
  // A lone non-ASCII byte is not decoded: it keeps the invalid code point and is measured as that
  // code point's glyph.
  if (next - byte > 1) ImTextCharFromUtf8(&c, text.data() + byte, text.data() + next);
  if (byte == 0 && c == BYTE_ORDER_MARK) return CharShape::Hidden;
  if (c == IM_UNICODE_CODEPOINT_INVALID) return CharShape::Plain;
  // Tested before the zero width, so a character that meets both tests gets the mark and its room.
  if (text::drawn_as_mark(c)) return CharShape::Marked;
  if (text::char_width(c) == 0) return CharShape::OverPrevious;
  return CharShape::Plain;
}

float TextMetrics::advance(std::string_view text, std::size_t byte, std::size_t next) const {
  const auto lead = static_cast<unsigned char>(text[byte]);
  if (lead < 0x80) return ascii_[lead];
  unsigned int c = IM_UNICODE_CODEPOINT_INVALID;
  if (next - byte > 1) ImTextCharFromUtf8(&c, text.data() + byte, text.data() + next);
  switch (shape(text, byte, next)) {
    case CharShape::Hidden:  // a byte order mark at the start: the view does not draw it
    case CharShape::OverPrevious:
      return 0.0f;
    case CharShape::Marked:
      return mark_;
    case CharShape::Plain:
      break;
  }
  return baked_->GetCharAdvance(static_cast<ImWchar>(c));
}

double TextMetrics::width(std::string_view text, std::size_t from, std::size_t to) const {
  double w = 0.0;
  for (std::size_t b = from; b < to;) {
    const std::size_t next = next_char(text, b);
    w += advance(text, b, next);
    b = next;
  }
  return w;
}

std::size_t TextMetrics::byte_at_x(std::string_view text, std::size_t from, std::size_t to, double x) const {
  double at = 0.0;
  for (std::size_t b = from; b < to;) {
    const std::size_t next = next_char(text, b);
    const double adv = advance(text, b, next);
    // The middle of a character decides its side: with two 10-pixel characters, x = 14 is under 15
    // and gives the second one's start, while x = 16 gives `to`.
    if (x < at + adv / 2) return b;
    at += adv;
    b = next;
  }
  return to;
}

}  // namespace gui

#include "text/width.hpp"

#include <unicode/uchar.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace text {

namespace {

int width_from_properties(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (c == 0x00AD) return 1;  // soft hyphen is visible in terminals
  const UChar32 u = static_cast<UChar32>(c);
  if (c >= 0x1160 && c <= 0x11FF) return 0;  // Hangul medial vowels and final consonants join
  if (c == 0x200B) return 0;
  switch (u_charType(u)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
      return 0;
    default:
      break;
  }
  const int eaw = u_getIntPropertyValue(u, UCHAR_EAST_ASIAN_WIDTH);
  if (eaw == U_EA_WIDE || eaw == U_EA_FULLWIDTH) return 2;
  return 1;
}

}  // namespace

int char_width(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return 1;
  // The screen's own marks (borders, arrows, dots) are drawn on every frame;
  // their widths are looked up in ICU once. Entries hold width + 1, 0 = unknown.
  static std::array<std::atomic<std::int8_t>, 0x10000> known{};
  if (c >= 0x10000) return width_from_properties(c);
  std::atomic<std::int8_t>& slot = known[c];
  int w = slot.load(std::memory_order_relaxed);
  if (w == 0) {
    w = width_from_properties(c) + 1;
    slot.store(static_cast<std::int8_t>(w), std::memory_order_relaxed);
  }
  return w - 1;
}

bool is_pictograph(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC); }

}  // namespace text

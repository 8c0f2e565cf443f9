#include "text/visible.hpp"

namespace text {

bool drawn_as_mark(char32_t c) {
  // Fixed ranges rather than a property lookup: this runs for every
  // character drawn. A test checks them against ICU's Bidi_Control.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c < 0x061C) return false;
  return c == 0x061C || (c >= 0x200B && c <= 0x200F && c != 0x200C && c != 0x200D) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace text

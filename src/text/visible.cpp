#include "text/visible.hpp"

#include "text/utf8.hpp"

namespace text {

bool drawn_as_mark(char32_t c) {
  // Fixed ranges rather than a property lookup: this runs for every
  // character drawn. A test checks them against ICU's Bidi_Control.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c < 0x061C) return false;
  return c == 0x061C || (c >= 0x200B && c <= 0x200F && c != 0x200C && c != 0x200D) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string visible_text(std::string_view bytes) {
  // Most names are printable ASCII: no decoding.
  if (printable_ascii_run(bytes) == bytes.size()) return std::string(bytes);
  const std::string valid = to_valid_utf8(bytes);
  std::string out;
  out.reserve(valid.size());
  for (const char32_t c : scalars(valid)) append_utf8(out, drawn_as_mark(c) ? VISIBLE_MARK : c);
  return out;
}

}  // namespace text

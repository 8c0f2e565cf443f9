#include "text/visible.hpp"

#include "text/utf8.hpp"

namespace text {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool is_direction_or_invisible(char32_t c) {
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x200B;
}

std::string visible_text(std::string_view bytes) {
  // Most names are printable ASCII: no decoding.
  if (printable_ascii_run(bytes) == bytes.size()) return std::string(bytes);
  const std::string valid = to_valid_utf8(bytes);
  std::string out;
  out.reserve(valid.size());
  for (const char32_t c : scalars(valid)) append_utf8(out, needs_visible_mark(c) ? VISIBLE_MARK : c);
  return out;
}

}  // namespace text

#include "text/visible.hpp"

#include "text/utf8.hpp"

namespace text {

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

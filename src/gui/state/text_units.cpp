/*
 * Steps over UTF-8 text by the characters a caret passes, with "\r\n" taken as one, and counts
 * them. A byte that begins no sequence counts as one character, so a step inside the text moves
 * forward and the counting loops end. Ranges of a DocumentText are handed on as a view whose
 * offsets start at 0.
 */
#include "gui/state/text_units.hpp"

#include "gui/state/document_text.hpp"

namespace gui {
namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of a valid UTF-8 sequence starting at `byte`, or 1.
template <class Text>
std::size_t sequence_length(const Text& text, std::size_t byte) {
  const auto lead = static_cast<unsigned char>(text[byte]);
  // 0xC0, 0xC1 and bytes above 0xF4 begin no valid sequence, and a continuation byte is no lead,
  // so these count as one byte.
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 1;
  if (byte + n > text.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if (!is_continuation(static_cast<unsigned char>(text[byte + i]))) return 1;
  return n;
}

template <class Text>
std::size_t next_char_in(const Text& text, std::size_t byte) {
  if (byte >= text.size()) return text.size();
  if (text[byte] == '\r' && byte + 1 < text.size() && text[byte + 1] == '\n') return byte + 2;
  return byte + sequence_length(text, byte);
}

template <class Text>
std::size_t prev_char_in(const Text& text, std::size_t byte) {
  if (byte == 0) return 0;
  if (text[byte - 1] == '\n' && byte >= 2 && text[byte - 2] == '\r') return byte - 2;
  // Step back over at most three continuation bytes and keep the lead only
  // if its sequence really ends here.
  std::size_t start = byte - 1;
  while (start > 0 && byte - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  // After "é" in bytes 0 and 1, byte 2 steps back to 0, as 0 + 2 == 2. After "a" and a stray 0x80
  // the lead gives 0 + 1, not 2, so only the stray byte is passed.
  if (start + sequence_length(text, start) == byte) return start;
  return byte - 1;
}

}  // namespace

std::size_t next_char(std::string_view text, std::size_t byte) { return next_char_in(text, byte); }
std::size_t prev_char(std::string_view text, std::size_t byte) { return prev_char_in(text, byte); }
std::size_t next_char(const DocumentText& text, std::size_t byte) { return next_char_in(text, byte); }
std::size_t prev_char(const DocumentText& text, std::size_t byte) { return prev_char_in(text, byte); }

Chars chars_between(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t b = from; b < to; b = next_char(text, b)) ++n;
  return Chars{n};
}

std::size_t byte_after_chars(std::string_view text, std::size_t from, Chars n, std::size_t limit) {
  std::size_t b = from;
  for (std::size_t c = 0; c < count(n) && b < limit; ++c) b = next_char(text, b);
  return b;
}

// A range of a document is counted in one piece: the gap leaves it first.
Chars chars_between(const DocumentText& text, std::size_t from, std::size_t to) {
  return chars_between(text.view(from, to), 0, to - from);
}

std::size_t byte_after_chars(const DocumentText& text, std::size_t from, Chars n, std::size_t limit) {
  // The view ends at `limit`, so a short range yields `limit` itself; `from` turns the view's
  // offset back into one of the text.
  return from + byte_after_chars(text.view(from, limit), 0, n, limit - from);
}

// Unlike chars_between, this counts "\r\n" as two.
Chars code_points(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += !is_continuation(static_cast<unsigned char>(c));
  return Chars{n};
}

}  // namespace gui

/*
 * Validates, measures, cuts, decodes and encodes UTF-8 held in plain strings. Counting and cutting
 * look only at the top two bits of each byte, since continuation bytes are the ones of the form
 * 10xxxxxx; they decode nothing and expect valid text. Validation and decoding go through ICU's
 * U8_NEXT, which gives a negative value for an ill-formed sequence. Text of unknown origin
 * therefore goes through to_valid_utf8 or append_valid_utf8 first.
 */
#include "text/utf8.hpp"

#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

namespace text {

bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t n = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char b : s) n += (b & 0xC0) != 0x80;
  return n;
}

// The result is always the start of a character or the end of the text, so cutting there splits
// nothing. In "aéb" index 2 gives byte 3.
std::size_t byte_offset(std::string_view s, std::size_t char_index) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == char_index) return i;
      ++seen;
    }
  }
  return s.size();
}

std::size_t printable_ascii_run(std::string_view s, std::size_t from) {
  constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  std::size_t i = from;
  // Eight bytes at a time: none with its high bit set, below 0x20, or 0x7F.
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, s.data() + i, 8);
    // A byte below 0x20 borrows when 0x20 is taken from it, which sets its high bit: 0x1F becomes
    // 0xFF, while 0x41 becomes 0x21. A borrow may also mark the byte above, but the byte loop
    // below finds the exact end.
    const std::uint64_t below_space = (x - 0x20 * ones) & ~x & highs;
    // The XOR turns 0x7F into zero, and the next line detects zero bytes by the same borrow.
    const std::uint64_t y = x ^ (0x7F * ones);
    const std::uint64_t is_del = (y - ones) & ~y & highs;
    if ((x & highs) | below_space | is_del) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) < 0x7F) ++i;
  return i - from;
}

// `byte` must be below s.size(), as the first byte is read unchecked. Even an ill-formed sequence
// moves `byte` forward, so loops over the text end.
char32_t next_scalar(std::string_view s, std::size_t& byte) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const unsigned char b = p[byte];
  if (b < 0x80) {
    ++byte;
    return b;
  }
  int32_t i = static_cast<int32_t>(byte);
  UChar32 c;
  U8_NEXT(p, i, static_cast<int32_t>(s.size()), c);
  byte = static_cast<std::size_t>(i);
  return c < 0 ? REPLACEMENT_CHARACTER : static_cast<char32_t>(c);
}

// Each byte after the first carries six bits: U+2026 becomes E2 80 A6.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string to_utf8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// Continuation bytes go first, then the byte that starts the character: "aé" loses A9, then C3.
void pop_last_char(std::string& s) {
  while (!s.empty()) {
    const unsigned char b = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((b & 0xC0) != 0x80) return;
  }
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  append_valid_utf8(out, bytes);
  return out;
}

void append_valid_utf8(std::string& out, std::string_view bytes) {
  // Names and paths are nearly always valid already: one copy, no decoding.
  if (is_valid_utf8(bytes)) {
    out += bytes;
    return;
  }
  // May move the storage, so `bytes` must not view `out`. It is only a first estimate: one bad
  // byte grows to the three of U+FFFD.
  out.reserve(out.size() + bytes.size());
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const int32_t n = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < n) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) {
      append_utf8(out, REPLACEMENT_CHARACTER);
    } else {
      out.append(bytes.data() + start, static_cast<std::size_t>(i - start));
    }
  }
}

// "document.txt" in 8 characters keeps a head of 3 and a tail of 4: "doc….txt".
std::string shorten_middle(std::string_view s, std::size_t max_chars) {
  const std::size_t length = char_count(s);
  if (length <= max_chars) return std::string(s);
  // Without this, max_chars - 1 would wrap around. A limit of 1 leaves the ellipsis alone.
  if (max_chars == 0) return {};
  const std::size_t head = (max_chars - 1) / 2;
  const std::size_t tail = max_chars - 1 - head;
  std::string out(s.substr(0, byte_offset(s, head)));
  out += "\u2026";
  out += s.substr(byte_offset(s, length - tail));
  return out;
}

}  // namespace text

#include "text/case.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>

#include "text/utf8.hpp"

namespace text {
namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char b : s)
    if (b >= 0x80) return false;
  return true;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// ICU's C API only (Windows ships no other): UTF-8 to UTF-16, mapped in the
// root locale, and back. Each step asks for the length first when its
// guess falls short.
std::u16string map_utf16(CaseMapping map, const std::u16string& in) {
  std::u16string out(in.size() + in.size() / 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = map(out.data(), static_cast<int32_t>(out.size()), in.data(), static_cast<int32_t>(in.size()), "",
                    &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(len));
    status = U_ZERO_ERROR;
    len = map(out.data(), len, in.data(), static_cast<int32_t>(in.size()), "", &status);
  }
  if (U_FAILURE(status)) return in;
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::u16string utf16_of(std::string_view s) {
  std::u16string out(s.size(), u'\0');  // never more UTF-16 units than UTF-8 bytes
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = 0;
  // Ill-formed bytes become U+FFFD, as they did through icu::UnicodeString.
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, s.data(),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(len) : 0);
  return out;
}

std::string utf8_of(const std::u16string& s) {
  std::string out(s.size() * 3, '\0');  // at most three bytes per UTF-16 unit
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = 0;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len, s.data(), static_cast<int32_t>(s.size()), &status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(len) : 0);
  return out;
}

std::string map_utf8(CaseMapping map, std::string_view s) { return utf8_of(map_utf16(map, utf16_of(s))); }

}  // namespace

std::string to_lower(std::string_view s) {
  // ASCII has no context rules; skipping ICU here keeps the file tree and matcher fast.
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  return map_utf8(u_strToLower, s);
}

std::string to_upper(std::string_view s) {
  // The explorer title is upper-cased on every frame; ASCII needs no ICU.
  if (is_ascii(s)) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  return map_utf8(u_strToUpper, s);
}

namespace {

// One character as UTF-16, for ICU's mappings.
std::u16string utf16_of_char(char32_t c) {
  if (c <= 0xFFFF) return std::u16string(1, static_cast<char16_t>(c));
  return {static_cast<char16_t>(U16_LEAD(c)), static_cast<char16_t>(U16_TRAIL(c))};
}

}  // namespace

char32_t lower_first(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  const std::u16string lowered = map_utf16(u_strToLower, utf16_of_char(c));
  if (lowered.empty()) return c;
  if (U16_IS_LEAD(lowered[0]) && lowered.size() > 1 && U16_IS_TRAIL(lowered[1]))
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(lowered[0], lowered[1]));
  return lowered[0];
}

void fold_for_search(std::string_view s, SearchText& out) {
  out.chars.clear();
  out.columns.clear();
  if (is_ascii(s)) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      out.chars.push_back(static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
      out.columns.push_back(i);
    }
    return;
  }
  const std::u16string lowered = map_utf16(u_strToLower, utf16_of(s));
  for (std::size_t i = 0; i < lowered.size();) {
    UChar32 c;
    U16_NEXT(lowered.data(), i, lowered.size(), c);
    out.chars.push_back(static_cast<char32_t>(c));
  }
  // Each character's share of the whole: its own full mapping's length.
  // Context changes only which character a final sigma becomes, never how
  // many, so the shares add up to the whole; if they ever did not, the
  // characters mapped one by one are used instead, which still match.
  std::u32string own;
  const auto mapped_alone = [&](char32_t c) -> const std::u32string& {
    own.clear();
    if (!u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CHANGES_WHEN_LOWERCASED)) {
      own.push_back(c);
      return own;
    }
    const std::u16string m = map_utf16(u_strToLower, utf16_of_char(c));
    for (std::size_t k = 0; k < m.size();) {
      UChar32 u;
      U16_NEXT(m.data(), k, m.size(), u);
      own.push_back(static_cast<char32_t>(u));
    }
    return own;
  };
  std::size_t column = 0;
  for (char32_t c : scalars(s)) {
    out.columns.insert(out.columns.end(), mapped_alone(c).size(), column);
    ++column;
  }
  if (out.columns.size() != out.chars.size()) {
    out.chars.clear();
    for (char32_t c : scalars(s)) out.chars += mapped_alone(c);
  }
  for (char32_t& c : out.chars)
    if (c == U'\u03C2') c = U'\u03C3';
}

}  // namespace text

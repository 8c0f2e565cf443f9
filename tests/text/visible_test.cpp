#include "text/visible.hpp"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixed ranges are ICU's Bidi_Control property, the controls and
// ZERO WIDTH SPACE, over every code point.
TEST(Visible, MarksAreTheControlsTheDirectionControlsAndZeroWidthSpace) {
  int marks = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool want = c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x200B ||
                      u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_BIDI_CONTROL);
    ASSERT_EQ(text::drawn_as_mark(c), want) << std::hex << static_cast<unsigned>(c);
    marks += want;
  }
  EXPECT_EQ(marks, 65 + 12 + 1);
  // The joiners stay as they are, and so does the byte order mark's character.
  for (char32_t c : {U'\u200C', U'\u200D', U'\uFEFF', U'a', U'\u00A0'}) EXPECT_FALSE(text::drawn_as_mark(c));
}

TEST(VisibleText, MarksControlsDirectionControlsAndInvisiblesKeepsJoinersAndLetters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"main.c", "main.c"},
      {"a\nb", "a\xEF\xBF\xBD" "b"},
      {"tab\there", "tab\xEF\xBF\xBDhere"},
      {"del\x7f", "del\xEF\xBF\xBD"},
      {"c1\xC2\x85", "c1\xEF\xBF\xBD"},                       // U+0085
      {"txt.\xE2\x80\xAE" "exe", "txt.\xEF\xBF\xBD" "exe"},  // U+202E
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\xEF\xBF\xBDx\xEF\xBF\xBD"},  // U+2066, U+2069
      {"\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\x8B", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x80\x8C\xE2\x80\x8D", "\xE2\x80\x8C\xE2\x80\x8D"},  // the joiners stay
      {"\xE2\x81\xA5", "\xE2\x81\xA5"},                          // U+2065, between the ranges
      {"ação 漢字 😀", "ação 漢字 😀"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::visible_text(c.in), c.out) << c.in;
}

}  // namespace

#include "text/visible.hpp"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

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

}  // namespace

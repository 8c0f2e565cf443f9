/*
 * Checks UTF-8 validation, counting, decoding, repair and shortening on strings that mix one- to
 * four-byte characters with malformed bytes. Positions and limits are given in characters, while
 * offsets come back in bytes.
 */
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace text;

TEST(Utf8, ValidityTable) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"a\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},              // truncated
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xFF", false},
      {"a\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, CountsAndOffsets) {
  const std::string s = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z";  // a é 中 😀 z
  EXPECT_EQ(char_count(s), 5u);
  // The characters take 1, 2, 3, 4 and 1 bytes, so they start at 0, 1, 3, 6 and 10. Index 5 gives
  // the length, 11, and larger indexes stay there.
  const std::size_t expected[] = {0, 1, 3, 6, 10, 11, 11, 11};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(byte_offset(s, i), expected[i]) << i;

  std::vector<char32_t> seen;
  for (char32_t c : scalars(s)) seen.push_back(c);
  EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'é', U'中', U'😀', U'z'}));

  std::string round;
  for (char32_t c : seen) append_utf8(round, c);
  EXPECT_EQ(round, s);
}

TEST(Utf8, PopLastChar) {
  std::string s = "a\xC3\xA9\xF0\x9F\x98\x80";
  pop_last_char(s);
  EXPECT_EQ(s, "a\xC3\xA9");
  pop_last_char(s);
  EXPECT_EQ(s, "a");
  pop_last_char(s);
  // The string is already empty here, and popping again must do nothing.
  pop_last_char(s);
  EXPECT_EQ(s, "");
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(to_valid_utf8("ok"), "ok");
  // The literal is split because b is a hex digit and would otherwise become part of the escape.
  EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated sequence is one maximal subpart: one U+FFFD.
  EXPECT_EQ(to_valid_utf8("\xE4\xB8"), "\xEF\xBF\xBD");
  // C0 can never start a valid sequence, so each byte is replaced separately.
  EXPECT_EQ(to_valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// One character goes to the ellipsis and the rest is halved: a limit of 8 leaves 7, three for the
// start and four for the end.
TEST(Utf8, ShortenMiddleCountsCharacters) {
  const struct {
    std::string_view in;
    std::size_t max;
    std::string_view out;
  } cases[] = {
      {"abcdef.txt", 10, "abcdef.txt"},  // fits
      {"abcdef.txt", 9, "abcd….txt"},
      {"abcdef.txt", 8, "abc….txt"},      // the end keeps the odd character
      {"abcdef.txt", 2, "…t"},
      {"abcdef.txt", 1, "…"},
      {"abcdef.txt", 0, ""},
      {"ãéîõü-ção", 5, "ãé…ão"},          // characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(shorten_middle(c.in, c.max), c.out) << c.in << " " << c.max;
}

#include "text/width.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

TEST(Width, CellsPerCharacter) {
  struct Case {
    char32_t c;
    int width;
  };
  const Case cases[] = {
      {U'a', 1},      {U'é', 1},     {U'中', 2},      {U'！', 2},  // fullwidth
      {U'가', 2},     {U'😀', 2},    {U'\u0301', 0},  // combining acute
      {U'\u200B', 0}, {U'\u200D', 0}, {U'\t', 0},      {U'\x1b', 0},
  };
  for (const auto& c : cases) EXPECT_EQ(text::char_width(c.c), c.width) << static_cast<uint32_t>(c.c);
}

// U+200D joins only emoji, into the first one's cells; anywhere else it is
// hidden and the next character takes its own cells.
TEST(Width, JoinerJoinsEmojiOnly) {
  using P = text::Joining::Place;
  struct Case {
    std::u32string chars;
    std::vector<P> places;
  };
  const Case cases[] = {
      {U"a\u200Db", {P::cell, P::hidden, P::cell}},
      {U"\U0001F468\u200D\U0001F469\u200D\U0001F467", {P::cell, P::hidden, P::joined, P::hidden, P::joined}},
      {U"\U0001F468\u200Dx", {P::cell, P::hidden, P::cell}},
      {U"x\u200D\U0001F469", {P::cell, P::hidden, P::cell}},
      {U"é\u200D\U0001F469", {P::cell, P::hidden, P::cell}},
      // A variation selector on the first emoji, a mark after the joined one.
      {U"\u2764\uFE0F\u200D\U0001F525\uFE0F", {P::cell, P::mark, P::hidden, P::joined, P::mark}},
      // Something between the joiner and the emoji ends the join.
      {U"\U0001F468\u200D\u0301\U0001F469", {P::cell, P::hidden, P::mark, P::cell}},
      {U"\U0001F468 \u200D\U0001F469", {P::cell, P::cell, P::hidden, P::cell}},
      {U"\u200D\U0001F469", {P::hidden, P::cell}},
  };
  for (const Case& c : cases) {
    text::Joining joining;
    std::vector<P> places;
    for (const char32_t ch : c.chars) places.push_back(joining.place(ch, text::char_width(ch)));
    EXPECT_EQ(places, c.places) << static_cast<std::uint32_t>(c.chars[0]) << " " << c.chars.size();
  }
}

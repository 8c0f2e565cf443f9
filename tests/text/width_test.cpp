/*
 * Checks that char_width gives two cells to wide characters and emoji, one to plain letters, and
 * none to combining marks, zero-width characters and controls.
 */
#include "text/width.hpp"

#include <gtest/gtest.h>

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

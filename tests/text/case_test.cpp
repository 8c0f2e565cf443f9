#include "text/case.hpp"

#include <gtest/gtest.h>

using namespace text;

TEST(Case, FullMappings) {
  struct Case {
    const char* in;
    const char* lower;
    const char* upper;
  };
  const Case cases[] = {
      {"ABC def", "abc def", "ABC DEF"},
      {"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},          // final sigma at the end of a word
      {"ΣΑΣ ΣΑΣ", "σας σας", "ΣΑΣ ΣΑΣ"},
      {"İ", "i\xCC\x87", "İ"},           // capital I with dot above becomes two characters
      {"straße", "straße", "STRASSE"},   // sharp s upper-cases to two letters
      {"ÉCOLE", "école", "ÉCOLE"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.lower) << c.in;
    EXPECT_EQ(to_upper(c.in), c.upper) << c.in;
  }
}

TEST(Case, FirstCharacterOfLowerMapping) {
  EXPECT_EQ(lower_first(U'A'), U'a');
  EXPECT_EQ(lower_first(U'a'), U'a');
  EXPECT_EQ(lower_first(U'İ'), U'i');
  EXPECT_EQ(lower_first(U'Σ'), U'σ');
  EXPECT_EQ(lower_first(U'Ä'), U'ä');
  EXPECT_EQ(lower_first(U'中'), U'中');
}

TEST(Case, FoldForSearchMapsTheWholeTextBackToItsColumns) {
  const struct {
    std::string_view in;
    std::u32string chars;
    std::vector<std::size_t> columns;
  } cases[] = {
      {"AbC", U"abc", {0, 1, 2}},
      {"xİy", U"xi\u0307y", {0, 1, 1, 2}},  // one character, two lowered
      {"ΣΊΣΥΦΟΣ", U"σίσυφοσ", {0, 1, 2, 3, 4, 5, 6}},  // the final sigma folded
      {"ΦΟΣ σ", U"φοσ σ", {0, 1, 2, 3, 4}},
      {"ẞK", U"ßk", {0, 1}},  // capital sharp s, Kelvin sign
      {"", U"", {}},
  };
  for (const auto& c : cases) {
    text::SearchText out;
    out.chars = U"left over";
    text::fold_for_search(c.in, out);
    EXPECT_EQ(out.chars, c.chars) << c.in;
    EXPECT_EQ(out.columns, c.columns) << c.in;
  }
}

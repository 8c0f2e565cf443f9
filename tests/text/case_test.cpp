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

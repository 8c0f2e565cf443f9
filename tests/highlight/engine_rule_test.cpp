// Pattern sources live inside the rules that are moved and copied as a
// grammar compiles; a rewritten source must go along with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "highlight/rule.hpp"

namespace {

using highlight::RegExpSource;

TEST(EngineRule, SourcesKeepTheirTextThroughCopiesAndMoves) {
  struct Case {
    std::string written;
    std::string source;
    bool back_references;
  };
  const Case cases[] = {
      {"a+", "a+", false},
      {"\\z", "$(?!\\n)(?<!\\n)", false},  // short enough for a string's inline buffer
      {"a\\z", "a$(?!\\n)(?<!\\n)", false},
      {"(x)\\z|\\1\\z", "(x)$(?!\\n)(?<!\\n)|\\1$(?!\\n)(?<!\\n)", true},
      {"\\\\z", "\\\\z", false},  // an escaped backslash, then a plain z
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    auto original = std::make_unique<RegExpSource>(c.written, 7);
    RegExpSource copy(*original);
    RegExpSource moved(std::move(*original));
    RegExpSource assigned;
    assigned = RegExpSource(copy);
    original.reset();
    for (const RegExpSource* s : {&copy, &moved, &assigned}) {
      EXPECT_EQ(s->source(), c.source);
      EXPECT_EQ(s->has_back_references(), c.back_references);
      EXPECT_EQ(s->rule_id(), 7);
    }
  }
}

}  // namespace

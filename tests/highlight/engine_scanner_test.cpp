// Scanners answer repeat searches of a line from what earlier searches found;
// every answer must equal that of Oniguruma's own set search, made afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "highlight/regex.hpp"
#include "raw_search.hpp"

namespace highlight {
namespace {

struct Answer {
  SearchOutcome outcome;
  int pattern;
  std::vector<std::pair<int, int>> groups;
  bool operator==(const Answer&) const = default;
};

Answer answer(Scanner& scanner, const SearchText& text, int start, bool allow_a, bool allow_g) {
  Answer a{scanner.search(text, start, allow_a, allow_g), -1, {}};
  if (a.outcome == SearchOutcome::Found) {
    a.pattern = scanner.match().pattern;
    for (const Capture& c : scanner.match().captures) a.groups.emplace_back(c.start, c.end);
  }
  return a;
}

TEST(EngineScanner, RepeatSearchesOfALineAgreeWithFreshSearches) {
  struct Case {
    std::vector<std::string> patterns;
    std::string line;
  };
  const std::vector<Case> cases = {
      // ties at one position go to the earlier pattern; one pattern never matches
      {{"b+", "[ab]", "zzz", "a"}, "aab ab bba\n"},
      // \G depends on the start itself; lookbehind reads text before the start
      {{"\\G\\s*x", "(?<=y)x", "x(y)?"}, "xyx  xyxx y\n"},
      // \A, and an empty match at the end of the line
      {{"\\A#", "$", "#(\\w+)"}, "#one #two\n"},
      {{"\\b(if|else)\\b", "\\w+", "\\G\\W"}, "if x else  y\n"},
      // candidates found some way ahead of where a match may start (a window
      // that a later start lands inside), exact strings, a leading .*, and
      // characters of several bytes
      {{"a.{0,3}b", "(?:foo|barbaz)", "(?<=ab)c", ".*q", "é+", "\\d{2,}"},
       "xaéé b foo barbazabc 12 q aab éé\n"},
      {{"[a-z]{1,3}baz", "(?:ab|c)def", "\\w{1,2}xyzw"}, "barbaz cdef abdef qxyzw zzxyzw\n"},
      // patterns that match only at a line's start, one only at its end
      {{"\\w+", "^\\s*(#{1,6})\\s", "^(?=\\S)", "^ {0,3}(```)", "^$"}, "## head ## x\n"},
      {{"^ {0,3}(```)", "^$", "x"}, "```x\n"},
      // patterns whose candidates lie alike, and others that only look alike
      {{" {0,3}x", " {0,3}y", "(^|\\G)(\\s*)(```)js", "(^|\\G)(\\s*)(```)py"}, "  y ```py  x\n"},
      // look-behinds that allow a match only after some characters
      {{"(?<=^|[;\\[{])\\s*(if|set)\\b", "(?i)(?<![-\\w])(?:color|top)", "(?<!\\w)é", "\\w+"},
       "if x;set COLOR-top {top}éé é\n"},
      {{"(?<=[é])x", "(?<![a-z])[a-z]+", "(?:(?<=a)|(?<=bc))d"}, "éx abcd ad bcd\n"},
      // starts that need a word boundary, or a position not inside a word
      {{"(((?:\\s*+/\\*(?:[^*]++|\\*+(?!/))*+\\*/\\s*+)+)|\\s++|(?<=\\W)|(?=\\W)|^|\\n?$|\\A|\\Z)((?<!\\w)(?:if|for)(?!\\w))",
        "(?!class)\\b(\\s*+[a-z]+)", "\\B[fé]", "(?=\\w)\\bé+"},
       "if/* c */for x_if(for)class éé;\tfor\n"},
      // starts whose first characters only a look through the pattern finds,
      // a caseless letter that matches two ("ß" and "ss") among them
      {{"(?i:ß)x", "(?:(null|~)|([Yy]|yes)|([-+]?\\d+))(?=\\s*$|\\s+#)", "[éa]+b", "\\s*(?:^|[,;\\s])(break|return)\\b"},
       "ssx SSx ßx null ~ yes 12 # éab x,break return\n"},
      // patterns that need a byte further on: a match is tried only before
      // the last of them, whatever the lines searched before held
      {{"\\b\\w+\\s*(?=\\{)", "\\w+(?=[({])", "(?:a|b)+[;=]", "[a-z]"}, "f x { g(y) ab; aa= z\n"},
      {{"\\w+(?=[({])", "\\b\\w+\\s*(?=\\{)", "x"}, "q {p} w(\n"},
      {{" {0,3}[xy](?=\\()", " {0,3}[xy](?=\\{)"}, " x( y{ x( y{\n"},
      // the same on lines long enough to be looked through eight bytes at a
      // time, the needed bytes near the start, in the middle, at the end
      {{"\\b\\w+\\s*(?=\\{)", "\\w+(?=[({])", "(?:a|b)+[;=]", "q"},
       "f {x} g(y)" + std::string(300, ' ') + "ab; q" + std::string(41, '-') + "b=\n"},
      {{"\\w+(?=[({])", "[a-z]+(?=;)", "x"}, std::string(290, '.') + "w( v;" + std::string(7, ' ') + "u{\n"},
      // \G among other starts: a search that found nothing went on past the
      // next start, where \G then holds
      {{"(^|\\G)( {0,3})([-*+])([\\t ])"}, "e -- f\n"},
      {{"(?<![\\w$])(?:if|for)(?![\\w$])", "\\s*//.*", "[A-Z]\\w*(?=\\()", "(?=\\S)"},
       "  for (If( x)) // if\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RegexPool pool;
    std::string error;
    auto cached = Scanner::compile(pool, c.patterns, {}, {}, &error);
    ASSERT_TRUE(cached) << error;
    // The searches a tokenizer makes: starts that only grow, with \G allowed
    // nowhere, everywhere, or at some of them, and starts that skip ahead.
    // Every other round searches another line, where nothing learned of the
    // first may be used.
    for (int round = 0; round < 4; ++round) {
      const std::string line = round % 2 ? "zz " + c.line : c.line;
      SearchText text{line, SearchText::fresh_id()};
      for (int start = 0; start <= static_cast<int>(line.size()); start += round == 3 ? 3 : 1) {
        if (start < static_cast<int>(line.size()) && (static_cast<unsigned char>(line[start]) & 0xC0) == 0x80)
          continue;
        bool allow_g = round == 1 || (round >= 2 && start % 3 == 0);
        bool allow_a = round >= 2 && start == 0;
        RawFound fresh = raw_set_search(c.patterns, line, start, allow_a, allow_g);
        Answer expected{fresh.at >= 0 ? SearchOutcome::Found : SearchOutcome::NotFound, fresh.at >= 0 ? fresh.at : -1,
                        fresh.groups};
        EXPECT_EQ(answer(*cached, text, start, allow_a, allow_g), expected) << "start " << start << " round " << round;
      }
    }
  }
}

struct Case {
  std::string pattern;
  std::string text;
  std::vector<std::pair<int, int>> groups;  // bytes; empty: no match
};

// The first match of each pattern alone, searched from the text's start.
// The expected matches are those of the reference's Oniguruma.
void expect_first_matches(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    RegexPool pool;
    std::string error;
    const std::vector<std::string> patterns = {c.pattern};
    auto scanner = Scanner::compile(pool, patterns, {}, {}, &error);
    ASSERT_TRUE(scanner) << error;
    SearchText text{c.text, SearchText::fresh_id()};
    Answer expected{c.groups.empty() ? SearchOutcome::NotFound : SearchOutcome::Found, c.groups.empty() ? -1 : 0,
                    c.groups};
    EXPECT_EQ(answer(*scanner, text, 0, false, false), expected);
  }
}

// Alternatives that only assert something are tried as one: once one holds,
// the others could only lead to the same place. What follows them, and
// assertions that capture, must still be tried as written.
TEST(EngineScanner, AssertionAlternativesMatchAsWritten) {
  const std::vector<Case> cases = {
      // an assertion holds but what follows fails: the consuming alternative after it still runs
      {"(?:(?=a)|\\b|ab)c", "abc", {{0, 3}}},
      // assertions that capture leave different states: each is tried
      {"(?:(?=(a))|(?=(a)))\\2", "a", {{0, 1}, {-1, -1}, {0, 1}}},
      {"((?<=\\W)|(?=\\W)|^)x", "a x", {{2, 3}, {2, 2}}},
      {"(?:\\s++|(?<=\\W)|(?=\\W)|^|\\n?$|\\A|\\Z)(if)\\b", "x (if) y", {{3, 5}, {3, 5}}},
      {"(?:(?<=a)|(?<=b)|q)c", "xbc", {{2, 3}}},
      {"x(?:$|\\b)", "yx", {{1, 2}}},
      {"(?:(?!a)|(?=b))b", "ab", {{1, 2}}},
      {"(?:(?<!\\w)(?=\\w)|\\G)(\\d+)", "x 12", {{2, 4}, {2, 4}}},
      {"(?:(?=b)|(?<=a))c", "abc", {}},
  };
  expect_first_matches(cases);
}

// A possessive repeat of one character test runs as one loop; it must take
// what the test would take character by character, multi-byte ones included.
TEST(EngineScanner, PossessiveRepeatsOfOneCharacterMatchAsWritten) {
  const std::vector<Case> cases = {
      {"\\s*+x", "  \t x", {{0, 5}}},
      {"a[^*]++\\*", "a\u00e9 b*c", {{0, 6}}},
      {"[^\u00e9]++", "abc\u00e9", {{0, 3}}},
      {"[\u00e9-\u00fc]++", "x\u00e9\u00fca", {{1, 5}}},
      {"x[^a-z\u00e9]*+", "x12 \u00e9", {{0, 4}}},
      {"\\w++\\b", "ab_c9\u00e9 d", {{0, 7}}},
      {"\\W*+", "  \u00e9", {{0, 2}}},
      {"a.*+", "abc\ndef", {{0, 3}}},
      {"(?m:a.*+)", "abc\ndef", {{0, 7}}},
      {"[a-z]*+[a-z]", "abc", {}},
      {"[^\\s]++", "\u00e9t\u00e9 x", {{0, 5}}},
  };
  expect_first_matches(cases);
}

// A greedy repeat of one character test before an assertion that fails
// inside a run of its characters ([a-z]*\b, [\w]*(?!\w)) is taken a run at
// a time; the places before and after each run must still be tried.
TEST(EngineScanner, RepeatsBeforeBoundariesMatchAsWritten) {
  const std::vector<Case> cases = {
      {R"([a-z]*\b)", "abc d", {{0, 3}}},
      // only an empty repeat lets the match go on
      {R"(-[a-z]*\b[a-z])", "-ab", {{0, 2}}},
      {R"(-[a-z]+\b[a-z])", "-ab", {}},
      // runs beside an alternative that starts apart, given back one by one
      {R"((?:[a-z]|\\)*(?![a-z])\\)", R"(ab\cd\)", {{0, 6}}},
      {R"((?:[a-z]|\\u[0-9]{2})*\bu)", R"(ab\u12u)", {{3, 4}}},
      {R"((?:[0-9A-Z_a-z]|\\(?:u\h{4}))*(?!\w)\()", R"(f\u0041g()", {{0, 9}}},
      {R"(\w+\b)", "\u00e9t\u00e9 x", {{0, 5}}},
      {R"(x[a-z_]*(?!\w))", "xab9", {}},
      {R"(a(?i:[a-z]*)\b)", "aKk x", {{0, 3}}},
  };
  expect_first_matches(cases);
}

// An alternative that can only start at one byte is passed over at any
// other; those that may start elsewhere (caseless, optional, empty) are not.
TEST(EngineScanner, AlternativesStartingAtOneByteMatchAsWritten) {
  const std::vector<Case> cases = {
      {R"((?:ab|\bcd|é|x?y|(?i:k)z)+)", "abxy\u00e9ykzKz!", {{0, 11}}},
      {R"(-(?:ab|\bcd))", "-cd", {{0, 3}}},
      {R"((?:(?i:ss)|ß)x)", "SSx", {{0, 3}}},
      {R"((?:(?i:ß)|t)x)", "ssx", {{0, 3}}},
      {R"((?:a|)b)", "xb", {{1, 2}}},
      {R"((?:x?|b)c)", "c", {{0, 1}}},
      {R"((?:(?<=x)a|b))", "xa", {{1, 2}}},
      {R"((?:a(b)|a(c))d)", "acd", {{0, 3}, {-1, -1}, {1, 2}}},
      {R"((?:a|b|c)*d)", "abcabd", {{0, 6}}},
  };
  expect_first_matches(cases);
}

// An empty text (a capture that ends where it starts leaves one) is searched
// like any other, by every pattern.
TEST(EngineScanner, EmptyTextIsSearched) {
  RegexPool pool;
  std::string error;
  const std::vector<std::string> patterns = {"x", "\\G$", "^"};
  auto scanner = Scanner::compile(pool, patterns, {}, {}, &error);
  ASSERT_TRUE(scanner) << error;
  SearchText text{"", SearchText::fresh_id()};
  RawFound fresh = raw_set_search(patterns, "", 0, true, true);
  EXPECT_EQ(answer(*scanner, text, 0, true, true), (Answer{SearchOutcome::Found, fresh.at, fresh.groups}));
  EXPECT_EQ(fresh.at, 1);
}

// A pattern listed twice is searched once; matches name the first listing,
// and patterns after the repeat keep their own index.
TEST(EngineScanner, RepeatedPatternsAnswerWithTheirFirstIndex) {
  RegexPool pool;
  std::string error;
  const std::vector<std::string> patterns = {"b", "a", "b", "(c)", "a"};
  auto scanner = Scanner::compile(pool, patterns, {}, {}, &error);
  ASSERT_TRUE(scanner) << error;
  const std::string line = "cab\n";
  SearchText text{line, SearchText::fresh_id()};
  EXPECT_EQ(answer(*scanner, text, 0, false, false), (Answer{SearchOutcome::Found, 3, {{0, 1}, {0, 1}}}));
  EXPECT_EQ(answer(*scanner, text, 1, false, false), (Answer{SearchOutcome::Found, 1, {{1, 2}}}));
  EXPECT_EQ(answer(*scanner, text, 2, false, false), (Answer{SearchOutcome::Found, 0, {{2, 3}}}));
  EXPECT_EQ(answer(*scanner, text, 3, false, false).outcome, SearchOutcome::NotFound);
}

}  // namespace
}  // namespace highlight

namespace highlight {
namespace {

// How far a search read: as far as a pattern was tried, and to the end of
// the line where a greedy repeat or a look-ahead went there.
TEST(EngineScanner, ReportsHowFarItsSearchesRead) {
  RegexPool pool;
  const std::vector<std::string> patterns = {"x", "[a-z]+ *=>", "y(?=[^\\n]*;$)", "b[^\\n]*c"};
  auto scanner = Scanner::compile(pool, patterns, {}, {}, nullptr);
  ASSERT_TRUE(scanner);
  const std::string blanks(200, ' ');
  struct Case {
    std::string line;
    std::size_t read_at_least, read_at_most;  // bytes
  };
  const std::vector<Case> cases = {
      {"a" + blanks + "x" + blanks + "\n", 201, 220},  // "x" found after "a…" failed at "x"
      {"a=>" + blanks + "\n", 3, 20},                  // found at once
      {"y" + blanks + "x;\n", 203, 204},               // the look-ahead reads to the end
      {"b" + blanks + "x" + blanks + "c\n", 403, 404}, // the greedy repeat too
  };
  for (const Case& c : cases) {
    pool.read_from(c.line.data());
    const SearchText text{c.line, SearchText::fresh_id()};
    ASSERT_EQ(scanner->search(text, 0, true, false), SearchOutcome::Found) << c.line;
    const auto read = static_cast<std::size_t>(pool.read_end() - c.line.data());
    EXPECT_GE(read, c.read_at_least) << c.line;
    EXPECT_LE(read, c.read_at_most) << c.line;
  }
}

}  // namespace
}  // namespace highlight

namespace highlight {
namespace {

// A search's budget holds for the whole search, not for each position it
// tries: a pattern that tries every mark of a long line, each try looking
// on to the line's end, is stopped once all its tries together reach it.
// Short of the budget, the search finds what it finds without one.
TEST(EngineScanner, ASearchBudgetCapsAllTheTriesOfOneSearch) {
  RegexPool pool;
  std::string error;
  const std::vector<std::string> patterns = {"\\*(?=[^\\n]*\\*\\*)", "z"};
  auto scanner = Scanner::compile(pool, patterns, {}, {}, &error);
  ASSERT_TRUE(scanner) << error;
  std::string line;
  while (line.size() < 3000) line += "*a ";
  line += "z\n";
  struct Case {
    unsigned long budget;
    SearchOutcome outcome;
  };
  for (const Case c : {Case{0, SearchOutcome::Found}, Case{100'000'000, SearchOutcome::Found},
                       Case{2000, SearchOutcome::Failed}, Case{20'000, SearchOutcome::Failed}}) {
    pool.set_search_budget(c.budget);
    SearchText text{line, SearchText::fresh_id()};
    const unsigned long before = pool.steps();
    EXPECT_EQ(scanner->search(text, 0, false, false), c.outcome) << c.budget;
    EXPECT_EQ(pool.over_budget(), c.outcome == SearchOutcome::Failed) << c.budget;
    if (c.outcome == SearchOutcome::Found) {
      EXPECT_EQ(scanner->match().pattern, 1);
      EXPECT_GT(pool.steps() - before, 3000u / 3);  // a step at least for each mark tried
    } else {
      EXPECT_LE(pool.steps() - before, c.budget + 2);  // the step found over, and the try
    }
  }
  pool.set_search_budget(0);
}

}  // namespace
}  // namespace highlight

namespace highlight {
namespace {

// What a match keeps to backtrack to counts against a search's budget too:
// a repeat over a long text that never backtracks pushes an entry per
// character, which no step counts. Without a budget it matches as written.
TEST(EngineScanner, ASearchBudgetCapsWhatAMatchKeepsToBacktrackTo) {
  RegexPool pool;
  std::string error;
  const std::vector<std::string> patterns = {"(?:_(?=[_z]))*z"};
  auto scanner = Scanner::compile(pool, patterns, {}, {}, &error);
  ASSERT_TRUE(scanner) << error;
  const std::string line = std::string(100'000, '_') + "z\n";
  for (const unsigned long budget : {0ul, 10'000ul}) {
    pool.set_search_budget(budget);
    SearchText text{line, SearchText::fresh_id()};
    EXPECT_EQ(scanner->search(text, 0, false, false), budget == 0 ? SearchOutcome::Found : SearchOutcome::Failed);
    EXPECT_EQ(pool.over_budget(), budget != 0);
  }
  pool.set_search_budget(0);
}

}  // namespace
}  // namespace highlight

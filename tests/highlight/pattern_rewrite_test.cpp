// Rewritten patterns must find exactly what their sources find: the same
// match, the same groups, from every start, including where the engine has
// to backtrack into the alternation.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "highlight/pattern_rewrite.hpp"
#include "highlight/regex.hpp"
#include "raw_search.hpp"

namespace highlight {
namespace {

TEST(PatternRewrite, FactorsWordAlternationsKeepingTheirOrder) {
  struct Case {
    std::string source, expected;
  };
  const std::vector<Case> cases = {
      {"\\b(int|int8|uint|long)\\b", "\\b(int(?:|8)|uint|long)\\b"},
      {"(?:abc|abd|b)", "(?:ab(?:c|d)|b)"},
      {"(?!\\s*(?:for|foo|fo)\\b)", "(?!\\s*(?:fo(?:r|o|))\\b)"},
      // a word that is a prefix of others keeps its place among them
      {"(?:ab|a|ac)", "(?:a(?:b||c))"},
      {"(?:abx||aby)", "(?:abx||aby)"},
      {"(?:bx|a|by)x", "(?:b(?:x|y)|a)x"},
      // what follows an alternative's first letters moves with them; one that
      // starts otherwise may match where any word does: nothing moves across it
      {"(?:ab|ac|x?|ba|bb|a\\w|ad)", "(?:a(?:b|c)|x?|b(?:a|b)|a(?:\\w|d))"},
      {"(?:a.|ab|ac+)", "(?:a(?:.|b|c+))"},
      // with groups and classes of their own
      {"(?:ab|a(b|c)?x|ac|[a-c]|ad)", "(?:ab|a(b|c)?x|ac|[a-c]|ad)"},
      {"\\b(?:ab|a(b|c)?x|ac|ad)", "\\b(?:ab|a(b|c)?x|a(?:c|d))"},
      // moving a group that captures would renumber the groups
      {"(?:ab|a(x)|ac)", "(?:ab|a(x)|ac)"},
      {"(?:a(c)|c(b)|a(?<n>x))", "(?:a(c)|c(b)|a(?<n>x))"},
      {"(?:a(?:c)|c(?=b)|a(?<!x))", "(?:a(?:(?:c)|(?<!x))|c(?=b))"},
      // a repeated word is searched once
      {"(?:if|in|if)", "(?:i(?:f|n))"},
      // escaped punctuation is a literal character
      {"(?>a\\.b|a\\.c)", "(?>a\\.(?:b|c))"},
      // several groups, and the option group that only switches things off
      {"(?-im:(?:ab|ac))|(ba|bb)", "(?-im:(?:a(?:b|c)))|(b(?:a|b))"},
      // caseless throughout: words group by folded character, but "st", "ss",
      // "ff", "fi" and "fl" stay whole (one character such as "ß" matches them)
      {"(?i)(?:stop|sum|Some|st|if|IN)", "(?i)(?:stop|s(?:um|ome)|st|i(?:f|N))"},
      {"(?i)(?:ab|a\\x62|ac)", "(?i)(?:ab|a\\x62|ac)"},
      // caseless from where it is switched on, to the end of its group
      {"(?:ab|AB)\\b(?i)(abort|abc|Ab|x)", "(?:ab|AB)\\b(?i)(ab(?:ort|c|)|x)"},
      {"((?i)ab|AB)(?:ab|AB)", "((?i)ab|AB)(?:ab|AB)"},
      {"(?i:x)(?:ab|ac)", "(?i:x)(?:a(?:b|c))"},
  };
  for (const Case& c : cases) EXPECT_EQ(factor_word_alternations(c.source), c.expected) << c.source;
}

TEST(PatternRewrite, LeavesAloneWhatItCannotProveTheSame) {
  for (std::string source : {
           "(?x)(?:ab|ac)",         // extended: spaces and # mean something else
           "(?i)a(?-i:ab|ac)",
           "[(]ab|ac)",             // a parenthesis in a class opens no group
           "[(?:ab|ac)]",           // and this is one class
           "\\(?:ab|ac\\)",         // escaped parentheses are no group
           "(?<=ab|ac)x",           // look-behind keeps its own limits
           "(?:\\d|\\w)",           // escaped letters are classes
           "(?:ab|cd)",             // nothing shares a first character
           "(?:é|è)",               // multi-byte characters are not split
           "[]a](?:ab|ac)",         // a ']' first in a class: not followed
           "(?#(ab|ac))x",          // a comment
           "(?:ab|a(?i)b|ac)",      // options switched inside reach the words after
       })
    EXPECT_EQ(factor_word_alternations(source), source) << source;
}

void check_random_alternations(const std::string& prefix, const std::vector<std::string>& letters,
                               const std::vector<std::string>& text_pieces, unsigned seed) {
  // Each frame puts the words where the engine must backtrack into them, or
  // where the first matching word decides (atomic, look-ahead, lazy).
  // Letters next to the group could fold together with its words' letters.
  const std::vector<std::string> frames = {"(?:W)",        "(W)c",         "(?:W)(?=b)", "(?>W)b",   "s(?:W)t",
                                           "(?!W)\\w(W)?", "x?(W)+?(b|$)", "(W)(W)\\b",  "^(?:W)*d", "f(W)s"};
  std::mt19937 rng(seed);
  auto word = [&] {
    static const char* const others[] = {"a?", "b+c", "\\w", ".",      "c*b",      "\\b",       "(a|b)c",
                                         "[ab]", "(?:c|)b", "ab\\b", "a\\w", "b.", "ab?c", "a(?:b|c)", "c(b)", "a(c)"};
    if (rng() % 6 == 0) return std::string(others[rng() % std::size(others)]);
    std::string w;
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) w += letters[rng() % letters.size()];
    return w;
  };
  int rewritten = 0;
  for (int round = 0; round < 400; ++round) {
    std::string words = word();
    for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) words.append("|").append(word());
    std::string text;
    for (int n = static_cast<int>(rng() % 14); n > 0; --n) text += text_pieces[rng() % text_pieces.size()];
    for (std::string pattern : frames) {
      pattern.replace(pattern.find('W'), 1, words);
      if (std::size_t second = pattern.find('W'); second != std::string::npos) pattern.replace(second, 1, words);
      pattern = prefix + pattern;
      std::string faster = factor_word_alternations(pattern);
      rewritten += faster != pattern;
      std::vector<RawFound> expected = raw_search_from_every_start(pattern, text);
      if (expected.empty()) continue;  // Oniguruma refuses the source itself
      ASSERT_EQ(raw_search_from_every_start(faster, text), expected)
          << pattern << " -> " << faster << " on '" << text << "'";
    }
  }
  EXPECT_GT(rewritten, 1000);  // the rewrite was really exercised
}

TEST(PatternRewrite, CaselessGroupsKeepLettersAroundThemApart) {
  RegexPool pool;  // sets Oniguruma up
  // Oniguruma merges a group of one alternative into the letters around it,
  // where one character ("ß", "ﬆ", "ﬁ", "ﬂ") may then match two letters
  // across the group's edge: caseless groups never end up with one.
  const std::pair<std::string, std::string> cases[] = {
      {"(?i)s(?:sa|sb)", "\xC3\x9F" "a"},     {"(?i)s(?:ta|tb)", "\xEF\xAC\x86" "a"},
      {"(?i)f(?:ia|ib)", "\xEF\xAC\x81" "a"}, {"(?i)(?:as|as)s", "a\xC3\x9F"},
      {"(?i)(?:f|f)l", "\xEF\xAC\x82"},        {"(?i)s(?:s|s)", "\xC3\x9F"},
  };
  for (const auto& [source, text] : cases) {
    std::string faster = factor_word_alternations(source);
    EXPECT_EQ(raw_search_from_every_start(faster, text), raw_search_from_every_start(source, text))
        << source << " -> " << faster;
  }
}

TEST(PatternRewrite, RandomAlternationsFindTheSameEverywhere) {
  RegexPool pool;  // sets Oniguruma up
  check_random_alternations("", {"a", "b", "c"}, {"a", "b", "c", "d", " "}, 7);
  // Caselessly, with the characters that fold to two letters in the text.
  check_random_alternations("(?i)", {"s", "t", "f", "i", "S", "T", "b"},
                            {"s", "S", "t", "f", "I", "b", "\xC3\x9F", "\xEF\xAC\x86", "\xEF\xAC\x81", "\xC5\xBF", " "},
                            11);
  // Caseless from the middle on.
  check_random_alternations("(?:|s)(?i)", {"s", "t", "a", "S", "A"}, {"s", "S", "t", "a", "A", "\\xC3\\x9F", " "}, 13);
}

}  // namespace
}  // namespace highlight

// The process-wide Highlighter over the built-in grammars and theme.
#include "highlight/highlighter.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using highlight::highlighter;
using highlight::Rgba;
using highlight::StyledSpan;

// Alpha is left out of the result, so a test that cares about it has to check `c.a` itself.
std::string hex(Rgba c) {
  // Exactly enough: "#", six hex digits and the terminating zero. Rgba{43, 48, 59, 255} gives
  // "#2b303b".
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// Comparing this with the input shows at once that no byte was dropped, repeated or moved between
// spans.
std::string joined(const std::vector<StyledSpan>& spans) {
  std::string out;
  for (const StyledSpan& s : spans) out += s.text;
  return out;
}

// The first span whose text holds `needle`; a failed test when there is none.
const StyledSpan& span_with(const std::vector<StyledSpan>& spans, const std::string& needle) {
  // Static, so the reference returned after a miss outlives the call. ADD_FAILURE does not stop
  // the test, and the caller goes on to read this empty span. On a hit the reference points into
  // `spans`, which must outlive it.
  static const StyledSpan none{};
  for (const StyledSpan& s : spans)
    if (s.text.find(needle) != std::string::npos) return s;
  ADD_FAILURE() << "no span holds " << needle;
  return none;
}

TEST(Highlighter, DefaultColoursComeFromTheTheme) {
  EXPECT_EQ(highlighter().default_foreground, (Rgba{192, 197, 206, 255}));
  EXPECT_EQ(highlighter().default_background, (Rgba{43, 48, 59, 255}));
}

TEST(Highlighter, BuiltOnceAcrossThreads) {
  // Sized before the threads start: each thread writes its own element and the vector never
  // reallocates, so no lock is needed.
  std::vector<const highlight::Highlighter*> seen(4);
  std::vector<std::thread> threads;
  for (auto& p : seen) threads.emplace_back([&p] { p = &highlighter(); });
  // Joining comes before the reads below, which would otherwise race with the writes.
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, &highlighter());
}

TEST(Highlighter, SyntaxNameByLoweredExtension) {
  struct Case {
    const char* extension;
    const char* name;
  };
  // Extensions without a grammar of their own, the empty one included, fall back to "Plain Text".
  const Case cases[] = {
      {"go", "Go"},         {"js", "JavaScript"}, {"h", "Objective-C"},  {"c", "C"},
      {"camlp4", "camlp4"}, {"", "Plain Text"},   {"bashrc", "Plain Text"}, {"ts", "Plain Text"},
      {"toml", "Plain Text"}, {"md", "Markdown"},  {"txt", "Plain Text"},   {"gnumakefile", "Makefile"},
  };
  for (const Case& c : cases) EXPECT_EQ(highlighter().syntax_name(c.extension), c.name) << c.extension;
}

TEST(Highlighter, LinesAreGivenWithTheirLineFeed) {
  // A line comment ends at its line feed: the next line is code again.
  std::vector<std::string> lines = {"int a; // note", "return a;", "", "x"};
  // The last argument caps the lines: three of the four come back.
  auto spans = highlighter().highlight_lines("cpp", lines, 3);
  ASSERT_EQ(spans.size(), 3u);
  for (std::size_t i = 0; i < spans.size(); ++i) EXPECT_EQ(joined(spans[i]), lines[i] + "\n") << i;
  EXPECT_EQ(hex(span_with(spans[0], "note").style.foreground), "#65737e");
  EXPECT_EQ(hex(span_with(spans[1], "return").style.foreground), "#b48ead");
  // An empty line is its line feed alone.
  ASSERT_EQ(spans[2].size(), 1u);
  EXPECT_EQ(spans[2][0].text, "\n");
  // A cap above the line count adds nothing: 10 still gives four lines.
  EXPECT_EQ(highlighter().highlight_lines("cpp", lines, 10).size(), lines.size());
}

TEST(Highlighter, FontFlagsAndBackgrounds) {
  // `auto` copies the first line's spans, so `bold` and `italic` below refer into this local copy.
  auto spans = highlighter().highlight_lines("md", std::vector<std::string>{"**bold** and *it*"}, 1)[0];
  const StyledSpan& bold = span_with(spans, "bold");
  const StyledSpan& italic = span_with(spans, "it");
  // Compared for equality, not masked: a further font flag on the span would fail too.
  EXPECT_EQ(bold.style.font, highlight::FONT_BOLD);
  EXPECT_EQ(hex(bold.style.foreground), "#ebcb8b");
  EXPECT_EQ(italic.style.font, highlight::FONT_ITALIC);
  for (const StyledSpan& s : spans) {
    EXPECT_EQ(s.style.background, highlighter().default_background);
    EXPECT_EQ(s.style.foreground.a, 255);
  }
}

TEST(Highlighter, PlainTextIsOneRunPerLineInTheDefaultColours) {
  auto spans = highlighter().highlight_lines("toml", std::vector<std::string>{"key = \"v\" # c"}, 1);
  ASSERT_EQ(spans[0].size(), 1u);
  EXPECT_EQ(spans[0][0].text, "key = \"v\" # c\n");
  EXPECT_EQ(spans[0][0].style.foreground, highlighter().default_foreground);
  EXPECT_EQ(spans[0][0].style.background, highlighter().default_background);
  EXPECT_EQ(spans[0][0].style.font, 0);
}

TEST(Highlighter, WholeTextCutAfterEachLineFeed) {
  struct Case {
    const char* extension;
    std::string text;
  };
  const Case cases[] = {
      {"py", "def f():\n    return 1\n"},
      {"py", "x = 1\ny = \"no final line feed\""},
      {"py", "\n\n"},
      {"txt", "a\nb"},
  };
  // The spans of all lines come in one flat list. Unlike highlight_lines, no line feed is added:
  // "a\nb" must come back as the same three bytes.
  for (const Case& c : cases) EXPECT_EQ(joined(highlighter().highlight_text(c.extension, c.text)), c.text);
  EXPECT_TRUE(highlighter().highlight_text("py", "").empty());
  // The last line without its line feed still gets its colours.
  auto spans = highlighter().highlight_text("py", "x = 1\ny = \"str\"");
  EXPECT_EQ(hex(span_with(spans, "str").style.foreground), "#a3be8c");
}

TEST(Highlighter, LineByLineWithKeptStates) {
  // Front ends keep the state after each line; an unchanged state means the
  // following lines need no new pass.
  const auto& h = highlighter();
  // Used twice, for `open` and for `code`, so both lines start from the same state.
  auto state0 = h.initial_state("cpp");
  auto open = h.highlight_line(state0, "/* a\n");
  auto inside = h.highlight_line(open.next, "b\n");
  auto closed = h.highlight_line(inside.next, "c */\n");
  auto code = h.highlight_line(state0, "int x;\n");
  // The checks below dereference `runs`, so the test stops here if one is missing.
  ASSERT_TRUE(open.runs && inside.runs && closed.runs && code.runs);
  EXPECT_EQ(hex(inside.runs->front().style.foreground), "#65737e");
  // The comment is open after both lines, so the states are equal and a front end could stop here.
  EXPECT_EQ(open.next, inside.next);
  EXPECT_FALSE(open.next == closed.next);
  // Equality does not depend on the path: three lines through a comment end in the same state as
  // one line of code.
  EXPECT_EQ(closed.next, code.next);
  // "b\n" is two bytes, so the last run's end counts the line feed.
  EXPECT_EQ(inside.runs->back().end, 2u);
  // States of different grammars never compare equal.
  EXPECT_FALSE(h.initial_state("cpp") == h.initial_state("c"));
}

}  // namespace

// The rule stack carried between lines, and what a line's tokens cover.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_support.hpp"

namespace {

using engine_test::Grammars;
using highlight::StateFrame;
using highlight::tokenize_line;

// "$self" lets blocks nest, so each unmatched "{" leaves one more frame on the stack. The
// heredoc's end refers to its begin's capture, so two open heredocs can come from the same rule
// and still end on different text. Tokens outside these rules carry only the root scope.
const char* const BLOCKS = R"j({"scopeName": "source.t", "patterns": [
  {"begin": "\\{", "end": "\\}", "name": "meta.block", "patterns": [{"include": "$self"}]},
  {"begin": "<<(\\w+)", "end": "^\\1$", "name": "string.heredoc"},
  {"match": "\\w+", "name": "word"}]})j";

struct Fixture {
  Fixture() : registry(engine_test::source_of(Grammars{{"source.t", BLOCKS}}), highlight::Theme::empty()) {
    grammar = registry.grammar("source.t");
  }
  // The state after the given lines, from the first line of the grammar.
  StateFrame::Ptr after(const std::vector<std::string>& lines) {
    StateFrame::Ptr state;
    // The line feed is added here, so callers pass lines without one. The result is dereferenced
    // unchecked, so the lines must be ones that tokenize.
    for (const std::string& line : lines) state = tokenize_line(*grammar, state, line + "\n")->state;
    return state;
  }
  highlight::Registry registry;
  highlight::Grammar* grammar = nullptr;
};

TEST(EngineState, EqualWhenTheNextLineWouldTokenizeAlike) {
  Fixture f;
  struct Case {
    std::vector<std::string> a, b;
    bool equal;
  };
  // What counts is what is still open at the end, not the text that led there: "{", "}" pushes a
  // block and pops it, which equals never having opened one, while "{ {" leaves two blocks against
  // one.
  const Case cases[] = {
      {{"x"}, {"y z"}, true},
      {{"{ a"}, {"b {"}, true},
      {{"{"}, {"x"}, false},
      {{"{", "}"}, {"x"}, true},
      {{"{ {"}, {"{"}, false},
      // The resolved end pattern is part of the state.
      {{"<<EOF"}, {"<<EOF"}, true},
      {{"<<EOF"}, {"<<END"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StateFrame::equal(f.after(c.a).get(), f.after(c.b).get()), c.equal)
        << c.a.back() << " / " << c.b.back();
  }
}

TEST(EngineState, DeepStacksAreComparedAndReleasedWithoutRecursion) {
  // One frame per line; recursive comparison or release would overflow the stack.
  Fixture f;
  StateFrame::Ptr a, b;
  for (int i = 0; i < 200000; ++i) {
    a = tokenize_line(*f.grammar, a, "{\n")->state;
    b = tokenize_line(*f.grammar, b, "{\n")->state;
  }
  // 200000 open blocks plus the root frame.
  EXPECT_EQ(a->depth(), 200001u);
  EXPECT_TRUE(StateFrame::equal(a.get(), b.get()));
  a.reset();
  b.reset();
}

TEST(EngineState, TokensCoverExactlyTheTextGiven) {
  Fixture f;
  struct Case {
    const char* what;
    std::string line;
  };
  // 0xff and 0xfe never occur in UTF-8, and 0xc3 and 0xe2 0x82 are sequences cut short.
  const Case cases[] = {
      {"with its line feed", "ab {cd}\n"},
      {"without a line feed", "ab {cd}"},
      {"an empty line", "\n"},
      {"invalid UTF-8 bytes", "a\xff\xfe b\xc3"},
      {"invalid UTF-8 before the line feed", "w\xe2\x82\n"},
  };
  for (const Case& c : cases) {
    auto r = tokenize_line(*f.grammar, nullptr, c.line);
    ASSERT_TRUE(r.has_value()) << c.what;
    // Starting at 0, requiring each token to begin where the last ended and finishing at the
    // line's size rules out gaps, overlaps and a lost tail. Offsets count bytes of the line as
    // given.
    std::size_t at = 0;
    for (const highlight::Token& t : r->tokens) {
      EXPECT_EQ(t.start, at) << c.what;
      EXPECT_LT(t.start, t.end) << c.what;
      at = t.end;
    }
    EXPECT_EQ(at, c.line.size()) << c.what;
  }
}

TEST(EngineState, InvalidBytesDoNotShiftTheTokens) {
  Fixture f;
  // The literal is split because a hex escape takes in all hex digits after it: "\xffab" would be
  // read as one escape. The bytes put "ab" at 1 to 3 and "cd" at 5 to 7.
  std::string line = "\xff" "ab \xfe" "cd\n";
  auto r = tokenize_line(*f.grammar, nullptr, line);
  ASSERT_TRUE(r.has_value());
  std::vector<std::string> words;
  for (const highlight::Token& t : r->tokens) {
    // The last name is the innermost scope, so text with only the root scope is skipped.
    if (t.scopes->names().back() == "word") words.push_back(line.substr(t.start, t.end - t.start));
  }
  // The last token also holds the line feed.
  if (!words.empty() && words.back().back() == '\n') words.back().pop_back();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(words, (std::vector<std::string>{"ab", "cd"}));
}

}  // namespace

// The TextMate rule semantics, each with a grammar small enough to read.
// Expected tokens are what the reference tokenizer gives for the same grammar
// and lines; "text=scopes" leaves out the root scope.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_support.hpp"

namespace {

using engine_test::Grammars;
using engine_test::Tokenizer;
using Lines = std::vector<std::vector<std::string>>;

Lines tokenize(const std::string& grammar, const std::vector<std::string>& lines) {
  Tokenizer t(Grammars{{"source.t", grammar}});
  return t.lines("source.t", lines);
}

TEST(EngineTokenizer, MatchCapturesAndNameSubstitution) {
  // $n and ${n:/upcase|downcase} take the captured text (full case mapping,
  // leading dots dropped); a group the pattern lacks stays as written.
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"match": "(\\w+)\\s*(=)\\s*(\\.?\\w+)", "name": "meta.assign.${1:/upcase}.$3",
     "captures": {"1": {"name": "variable.$1"}, "2": {"name": "keyword.operator"},
                  "3": {"name": "constant.${3:/downcase}.$9"}}}]})j";
  EXPECT_EQ(tokenize(g, {"Key = .Value", "straße = x"}),
            (Lines{{"Key=meta.assign.KEY.Value variable.Key", " =meta.assign.KEY.Value",
                    "==meta.assign.KEY.Value keyword.operator", " =meta.assign.KEY.Value",
                    ".Value=meta.assign.KEY.Value constant.value.$9"},
                   {"straße=meta.assign.STRASSE.x variable.straße", " =meta.assign.STRASSE.x",
                    "==meta.assign.STRASSE.x keyword.operator", " =meta.assign.STRASSE.x",
                    "x=meta.assign.STRASSE.x constant.x.$9"}}));
}

TEST(EngineTokenizer, BeginEndCarriesStateAndEscapesBackReferences) {
  // The end pattern ^\1$ becomes ^E\.\*$: "Exx" must not end the block.
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "<<(\\S+)", "end": "^\\1$", "name": "string.heredoc", "contentName": "meta.body",
     "beginCaptures": {"1": {"name": "entity.tag"}}, "endCaptures": {"0": {"name": "entity.tag.end"}}},
    {"match": "\\d+", "name": "constant.numeric"}]})j";
  EXPECT_EQ(tokenize(g, {"x <<E.* 1", "Exx", "E.*", "3"}),
            (Lines{{"x ", "<<=string.heredoc", "E.*=string.heredoc entity.tag", " 1=string.heredoc meta.body"},
                   {"Exx=string.heredoc meta.body"},
                   {"E.*=string.heredoc entity.tag.end"},
                   {"3=constant.numeric"}}));
}

TEST(EngineTokenizer, BeginWhileHoldsWhileTheConditionMatches) {
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "^>", "while": "^>", "name": "markup.quote", "beginCaptures": {"0": {"name": "punct"}},
     "whileCaptures": {"0": {"name": "punct.while"}},
     "patterns": [{"match": "\\*\\w+\\*", "name": "markup.bold"}]}]})j";
  EXPECT_EQ(tokenize(g, {"> a *b*", "> c", "d *e*"}),
            (Lines{{">=markup.quote punct", " a =markup.quote", "*b*=markup.quote markup.bold"},
                   {">=markup.quote punct.while", " c=markup.quote"},
                   {"d *e*"}}));
}

TEST(EngineTokenizer, CapturePatternsRetokenizeTheCapturedText) {
  // The captured text is scanned as part of its line: ^ does not match at the
  // start of the capture.
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"match": "^(\\w+)\\((.*)\\)", "captures": {"1": {"name": "entity.name.function"},
      "2": {"name": "meta.args", "patterns": [{"match": "\\d+", "name": "constant.numeric"},
                                              {"match": "^\\w+", "name": "variable.first"}]}}}]})j";
  EXPECT_EQ(tokenize(g, {"f(a, 12)"}),
            (Lines{{"f=entity.name.function", "(", "a, =meta.args", "12=meta.args constant.numeric", ")"}}));
}

TEST(EngineTokenizer, IncludesSelfBaseRepositoryAndOtherGrammars) {
  // source.b's "$base" means the grammar being tokenized (source.a); "#num"
  // inside source.b means source.b's own repository.
  Tokenizer t(Grammars{
      {"source.a", R"j({"scopeName": "source.a",
        "patterns": [{"include": "#block"}, {"include": "source.b"}, {"include": "source.b#kw"},
                     {"include": "#kw"}, {"include": "source.missing"}],
        "repository": {"block": {"begin": "\\{", "end": "\\}", "name": "meta.block", "patterns": [{"include": "$self"}]},
                       "kw": {"match": "\\bakw\\b", "name": "keyword.a"}}})j"},
      {"source.b", R"j({"scopeName": "source.b",
        "patterns": [{"match": "\\bbword\\b", "name": "support.b"},
                     {"begin": "\\[", "end": "\\]", "name": "meta.list.b", "patterns": [{"include": "$base"}, {"include": "#num"}]}],
        "repository": {"kw": {"match": "\\bbkw\\b", "name": "keyword.b"},
                       "num": {"match": "\\d+", "name": "constant.numeric.b"}}})j"}});
  EXPECT_EQ(t.line("source.a", "{ bword bkw [ { 7 } 8 ] } akw 9"),
            (std::vector<std::string>{"{=meta.block", " =meta.block", "bword=meta.block support.b", " =meta.block",
                                      "bkw=meta.block keyword.b", " =meta.block", "[=meta.block meta.list.b",
                                      " =meta.block meta.list.b", "{=meta.block meta.list.b meta.block",
                                      " 7 =meta.block meta.list.b meta.block", "}=meta.block meta.list.b meta.block",
                                      " =meta.block meta.list.b", "8=meta.block meta.list.b constant.numeric.b",
                                      " =meta.block meta.list.b", "]=meta.block meta.list.b", " =meta.block",
                                      "}=meta.block", " ", "akw=keyword.a", " 9"}));
}

TEST(EngineTokenizer, SharedRulesReachEachRootThroughBase) {
  // Roots of one registry compile an included grammar once; its "$base" must
  // still mean the root being tokenized, whichever root compiled it first,
  // also in a rule whose end refers back to its begin, and in a grammar it
  // includes that each root compiles for itself (source.p: its "#c" depends
  // on the path).
  Tokenizer t(Grammars{
      {"source.b", R"j({"scopeName": "source.b", "patterns": [
        {"begin": "\\[", "end": "\\]", "name": "meta.list.b", "patterns": [{"include": "$base"}]},
        {"begin": "<(\\w+)>", "end": "</\\1>", "name": "meta.tag.b", "patterns": [{"include": "#inner"}]},
        {"include": "source.p"}],
        "repository": {"inner": {"patterns": [{"include": "$base"}]}}})j"},
      {"source.p", R"j({"scopeName": "source.p", "patterns": [
        {"begin": "\\(", "end": "\\)", "name": "meta.paren.p", "patterns": [{"include": "$base"}]}],
        "repository": {"scoped": {"repository": {"w": {"match": "v"}}, "patterns": [{"include": "#c"}]},
                       "c": {"patterns": [{"include": "#w"}]}, "w": {"match": "w"}}})j"},
      {"source.one", R"j({"scopeName": "source.one",
        "patterns": [{"include": "source.b"}, {"match": "x", "name": "one.x"}]})j"},
      {"source.two", R"j({"scopeName": "source.two",
        "patterns": [{"include": "source.b"}, {"match": "x", "name": "two.x"}]})j"}});
  auto expected = [](const std::string& x) {
    return std::vector<std::string>{"[=meta.list.b", "x=meta.list.b " + x, "]=meta.list.b",  " ",
                                    "<t>=meta.tag.b", "x=meta.tag.b " + x,  "</t>=meta.tag.b", " ",
                                    "(=meta.paren.p", "x=meta.paren.p " + x, ")=meta.paren.p"};
  };
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(t.line("source.one", "[x] <t>x</t> (x)"), expected("one.x")) << round;
    EXPECT_EQ(t.line("source.two", "[x] <t>x</t> (x)"), expected("two.x")) << round;
  }
}

TEST(EngineTokenizer, ScopedRepositoriesResolveByTheFirstPathWithinEachRoot) {
  // A rule first compiled inside "scoped" sees scoped's "word"; reached
  // another way it sees the top one. Each root has its own answer, in
  // whatever order the roots of one registry are used.
  struct Case {
    const char* what;
    std::string grammar;  // source.n
    std::string top, in;  // what source.top and source.in include
  };
  const Case cases[] = {
      {"through a name", R"j({"scopeName": "source.n", "patterns": [], "repository": {
         "scoped": {"repository": {"word": {"match": "a", "name": "scoped.a"}}, "patterns": [{"include": "#common"}]},
         "common": {"patterns": [{"include": "#word"}]},
         "word": {"match": "a", "name": "top.a"}}})j",
       "source.n#common", "source.n#scoped"},
      {"through $self", R"j({"scopeName": "source.n", "patterns": [{"include": "#word"}], "repository": {
         "scoped": {"repository": {"word": {"match": "a", "name": "scoped.a"}}, "patterns": [{"include": "$self"}]},
         "word": {"match": "a", "name": "top.a"}}})j",
       "source.n", "source.n#scoped"},
  };
  for (const Case& c : cases) {
    const Grammars grammars{
        {"source.n", c.grammar},
        {"source.top", R"j({"scopeName": "source.top", "patterns": [{"include": ")j" + c.top + R"j("}]})j"},
        {"source.in", R"j({"scopeName": "source.in", "patterns": [{"include": ")j" + c.in + R"j("}]})j"}};
    const std::vector<std::pair<std::string, std::string>> expected = {{"source.top", "a=top.a"},
                                                                       {"source.in", "a=scoped.a"}};
    for (bool top_first : {true, false}) {
      Tokenizer t(grammars);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [root, tokens] = expected[top_first ? i : expected.size() - 1 - i];
        EXPECT_EQ(t.line(root, "a"), std::vector<std::string>{tokens})
            << c.what << ": " << root << (top_first ? ", top first" : ", in first");
      }
    }
  }
}

TEST(EngineTokenizer, NestedRepositoriesShadowOuterNames) {
  const std::string g = R"j({"scopeName": "source.t", "patterns": [{"include": "#outer"}, {"include": "#inner"}],
    "repository": {"outer": {"repository": {"inner": {"match": "x", "name": "inner.x"}}, "patterns": [{"include": "#inner"}]},
                   "inner": {"match": "y", "name": "top.y"}}})j";
  EXPECT_EQ(tokenize(g, {"x y"}), (Lines{{"x=inner.x", " ", "y=top.y"}}));
}

TEST(EngineTokenizer, RuleWhosePatternsAreAllMissingIsDropped) {
  // Including a grammar the set lacks matches nothing, and a begin/end rule
  // left with no patterns at all disappears, begin included.
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "<", "end": ">", "name": "meta.tag", "patterns": [{"include": "source.missing"}]},
    {"match": "<\\w+>", "name": "fallback"}]})j";
  EXPECT_EQ(tokenize(g, {"<ab>"}), (Lines{{"<ab>=fallback"}}));
}

TEST(EngineTokenizer, ApplyEndPatternLastLetsInnerPatternsWinTies) {
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "\\(", "end": "\\)", "applyEndPatternLast": 1, "name": "meta.paren",
     "patterns": [{"match": "\\)\\)", "name": "escaped"}]},
    {"begin": "\\[", "end": "\\]", "name": "meta.bracket", "patterns": [{"match": "\\]\\]", "name": "escaped"}]}]})j";
  EXPECT_EQ(tokenize(g, {"(a)) b) [c]] d]"}),
            (Lines{{"(=meta.paren", "a=meta.paren", "))=meta.paren escaped", " b=meta.paren", ")=meta.paren", " ",
                    "[=meta.bracket", "c=meta.bracket", "]=meta.bracket", "] d]"}}));
}

TEST(EngineTokenizer, InjectionsBySelectorAndPriority) {
  // L: wins a tie with the rule's own pattern, a plain injection loses it;
  // "- string" keeps an injection out of strings.
  Tokenizer t(Grammars{{"source.i", R"j({"scopeName": "source.i", "patterns": [
      {"begin": "\"", "end": "\"", "name": "string.quoted",
       "patterns": [{"match": "\\$\\w+", "name": "variable.normal"}, {"match": "@\\w+", "name": "x.normal"}]}],
    "injections": {"L:string.quoted": {"patterns": [{"match": "\\$\\w+", "name": "variable.injected"}]},
                   "string.quoted": {"patterns": [{"match": "@\\w+", "name": "x.injected"}]},
                   "source.i - string": {"patterns": [{"match": "TODO", "name": "keyword.todo"}]}}})j"}});
  EXPECT_EQ(t.line("source.i", R"j(TODO "a $v @w TODO")j"),
            (std::vector<std::string>{"TODO=keyword.todo", " ", "\"=string.quoted", "a =string.quoted",
                                      "$v=string.quoted variable.injected", " =string.quoted",
                                      "@w=string.quoted x.normal", " TODO=string.quoted", "\"=string.quoted"}));
}

TEST(EngineTokenizer, AnchorsGAndA) {
  // \G holds where the last begin ended (on the next line too when the begin
  // took the rest of its line); \A only at the start of the first line.
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "=", "end": "$", "name": "meta.value",
     "patterns": [{"match": "\\G\\s*\\w+", "name": "first.word"}, {"match": "\\w+", "name": "other.word"}]},
    {"begin": ":$", "end": "^\\.", "name": "meta.block",
     "patterns": [{"match": "\\G\\w+", "name": "first"}, {"match": "\\w+", "name": "word"}]},
    {"match": "\\A#!.*", "name": "shebang"}]})j";
  EXPECT_EQ(tokenize(g, {"#!x", "#!y", "a = b c", "k:", "aa bb", "cc", "."}),
            (Lines{{"#!x=shebang"},
                   {"#!y"},
                   {"a ", "==meta.value", " b=meta.value first.word", " =meta.value", "c=meta.value other.word"},
                   {"k", ":=meta.block"},
                   {"aa=meta.block word", " =meta.block", "bb=meta.block word"},
                   {"cc=meta.block word"},
                   {".=meta.block"}}));
}

TEST(EngineTokenizer, RulesThatDoNotAdvanceEndTheLine) {
  struct Case {
    const char* what;
    std::string grammar;
    std::vector<std::string> lines;
    Lines expected;
  };
  const Case cases[] = {
      {"an empty match leaves its enclosing rule",
       R"j({"scopeName": "source.t", "patterns": [
         {"begin": "\\(", "end": "\\)", "name": "meta.paren", "patterns": [{"match": "(?=x)", "name": "empty"}]}]})j",
       {"(ax)b)", "(b)"},
       {{"(=meta.paren", "a=meta.paren", "x)b)"}, {"(=meta.paren", "b=meta.paren", ")=meta.paren"}}},
      {"the same rule entered twice at one place is dropped once",
       R"j({"scopeName": "source.t", "patterns": [
         {"begin": "(?=a)", "end": "b", "name": "meta.a", "patterns": [{"include": "$self"}]}]})j",
       {"ab", "b"},
       {{"ab=meta.a"}, {"b=meta.a"}}},
      {"a rule popped where it was pushed stays",
       R"j({"scopeName": "source.t", "patterns": [
         {"begin": "(?=a)", "end": "(?=a)", "name": "meta.a"}, {"match": "a", "name": "letter"}]})j",
       {"xa a"},
       {{"x", "a a=meta.a"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenize(c.grammar, c.lines), c.expected) << c.what;
}

TEST(EngineTokenizer, LineOnWhichOnigurumaGivesUpFailsAndTheNextGoesOn) {
  // Nested quantifiers on a long run of x backtrack past Oniguruma's retry limit.
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "\\{", "end": "\\}", "name": "meta.block", "patterns": [{"match": "(x+x+)+y", "name": "bad"}]},
    {"match": "z", "name": "zed"}]})j";
  EXPECT_EQ(tokenize(g, {"{", std::string(40, 'x'), "z}z"}),
            (Lines{{"{=meta.block"}, {"ERROR"}, {"z=meta.block", "}=meta.block", "z=zed"}}));
}

TEST(EngineTokenizer, PatternThatDoesNotCompileFailsTheLinesThatReachIt) {
  const std::string g = R"j({"scopeName": "source.t", "patterns": [
    {"begin": "\\{", "end": "\\}", "name": "meta.block", "patterns": [{"match": "(unclosed", "name": "bad"}]},
    {"match": "z", "name": "zed"}]})j";
  EXPECT_EQ(tokenize(g, {"z {", "z"}), (Lines{{"ERROR"}, {"z=zed"}}));
}

}  // namespace

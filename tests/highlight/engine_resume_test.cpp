// Taking a long line's tokenizing up again after an edit: from the last
// point whose searches read nothing the edit changed, once the searches that
// read far past where they started (kept aside) find the same on the new
// text. Tokens from there on, after the kept ones, must be those of
// tokenizing the new line whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_support.hpp"

namespace {

using engine_test::Grammars;
using engine_test::Tokenizer;

// "x" is "far" when the line ends in END (a look-ahead to the line's end
// from every "x"), a "(" opens a group that a ")" closes wherever it is,
// "q" takes its scope from whether a ";" lies ahead, and a mark (neither a
// word's character nor a blank) starts a tag where a ">" follows it: the
// one byte every match holds, so where it lies nowhere ahead the pattern is
// not even tried, and the points keep that fact instead of a read to the end.
const std::string GRAMMAR = R"j({"scopeName": "source.t", "patterns": [
  {"match": "x(?=.*END$)", "name": "far"},
  {"match": "x", "name": "near"},
  {"match": "q(?=[^;]*;)", "name": "semi"},
  {"match": "[^\\w\\s][^>]*>", "name": "tag"},
  {"match": "w", "name": "word"},
  {"begin": "\\(", "end": "\\)", "name": "group", "patterns": [{"match": "x", "name": "inner"}]}]})j";

// Per byte, the scopes tokens give it, the line feed left out.
std::vector<std::string> scopes_by_byte(const std::string& line, const std::vector<highlight::Token>& tokens,
                                        std::size_t from = 0) {
  std::vector<std::string> out;
  for (const highlight::Token& t : tokens)
    for (std::size_t i = std::max(t.start, from); i < t.end && i + 1 < line.size(); ++i)
      out.push_back(engine_test::describe(line.substr(i, 1), highlight::Token{0, 1, t.scopes}));
  return out;
}

std::string repeat_to(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

struct Tokenized {
  std::string line;
  std::vector<highlight::Token> tokens;
  std::vector<highlight::ResumePoint> points;
  std::vector<highlight::FarSearch> far_searches;
};

// Each edit: where, how many bytes go, what comes; on the line before.
struct Edit {
  std::size_t at, remove;
  std::string insert;
};

struct TakenUp {
  std::size_t inside = 0;    // edits after which the line was taken up inside it
  std::size_t past_far = 0;  // past a far search
};

// Makes the edits one after the other, each time taking the line up again
// where points_holding says.
TakenUp take_up_after_edits(highlight::Grammar& g, const std::string& base, const std::vector<Edit>& edits) {
  Tokenized old{base + "\n", {}, {}, {}};
  auto whole = [&](const std::string& line, Tokenized* into) {
    highlight::ResumeLog log{into ? &into->points : nullptr};
    if (into) log.far_searches = &into->far_searches;
    auto r = highlight::tokenize_line(g, nullptr, line, line.size(), nullptr, log);
    EXPECT_TRUE(r && r->complete);
    return r ? r->tokens : std::vector<highlight::Token>{};
  };
  old.tokens = whole(old.line, &old);
  TakenUp taken;
  for (const Edit& e : edits) {
    std::string line = old.line;
    line.replace(std::min(e.at, line.size() - 1), e.remove, e.insert);
    const highlight::SearchText text{line, highlight::SearchText::fresh_id()};
    auto usable = old.points.begin() + static_cast<std::ptrdiff_t>(
                                           highlight::points_holding(g, old.points, old.far_searches, old.line, text));
    Tokenized now{line, {}, {}, {}};
    std::vector<std::string> got;
    if (usable == old.points.begin()) {
      now.tokens = whole(line, &now);
      got = scopes_by_byte(line, now.tokens);
    } else {
      const highlight::ResumePoint from = *std::prev(usable);
      taken.inside += from.done > 0;
      taken.past_far += from.far_before > 0;
      now.points.assign(old.points.begin(), usable);
      now.far_searches.assign(old.far_searches.begin(), old.far_searches.begin() + static_cast<std::ptrdiff_t>(from.far_before));
      highlight::ResumeLog log{&now.points};
      log.far_searches = &now.far_searches;
      auto r = highlight::tokenize_line(g, nullptr, line, line.size(), &from, log);
      EXPECT_TRUE(r && r->complete);
      if (!r) return taken;
      got = scopes_by_byte(old.line, old.tokens);
      got.resize(from.done);
      const std::vector<std::string> rest = scopes_by_byte(line, r->tokens, from.done);
      got.insert(got.end(), rest.begin(), rest.end());
      now.tokens = whole(line, nullptr);  // the tokens a fresh start gives, for the next edit
    }
    EXPECT_EQ(got, scopes_by_byte(line, whole(line, nullptr))) << "edit at " << e.at << " inserting " << e.insert;
    old = std::move(now);
  }
  return taken;
}

TEST(EngineResume, EditsAnywhereGiveTheTokensOfTheWholeNewLine) {
  Tokenizer t(Grammars{{"source.t", GRAMMAR}});
  highlight::Grammar& g = *t.registry.grammar("source.t");
  std::string base;
  while (base.size() < 12'000) base += "x y (x) q ";
  const std::vector<Edit> edits = {
      {base.size(), 0, "END"},      // every "x" turns "far"
      {base.size() - 3, 3, ""},     // and back
      {6'000, 0, "zz"},             // in the middle: nothing far changes
      {base.size() - 1, 0, " ;"},   // every "q" after the last ";" turns "semi"
      {9'000, 1, "("},              // a group opens that never closes
      {base.size() - 5, 0, "END"},  // not at the end: nothing turns
      {base.size() + 3, 0, "END"},
  };
  EXPECT_GT(take_up_after_edits(g, base, edits).past_far, 2u) << "points past far searches were taken up";
}

// Searches that read a few hundred bytes ahead, less than what makes them
// far: the points after them hold only while those bytes stay.
TEST(EngineResume, PointsAfterSearchesThatReadTheEditedBytesAreNotTakenUp) {
  Tokenizer t(Grammars{{"source.t", GRAMMAR}});
  highlight::Grammar& g = *t.registry.grammar("source.t");
  std::string base;
  while (base.size() < 12'000) base += repeat_to("q y ", 500) + ";";
  const std::size_t last = base.rfind(';');
  const std::size_t before = base.rfind(';', last - 1);
  EXPECT_EQ(take_up_after_edits(g, base, {{last, 1, ","}, {last, 1, ";"}, {before, 1, " "}}).inside, 3u);
}

// A byte found nowhere ahead is a fact the points keep instead of a read
// to the line's end: one typed anywhere after them undoes them.
TEST(EngineResume, AByteFoundAbsentAndTypedLaterUndoesThePointsThatReliedOnIt) {
  Tokenizer t(Grammars{{"source.t", GRAMMAR}});
  highlight::Grammar& g = *t.registry.grammar("source.t");
  const std::string base = repeat_to("a <b w ", 12'000);
  const std::vector<Edit> edits = {{6'000, 0, "zz"}, {base.size(), 0, ">"}, {base.size(), 1, ""}, {8'000, 0, " >"}};
  EXPECT_GT(take_up_after_edits(g, base, edits).inside, 0u);
}

}  // namespace

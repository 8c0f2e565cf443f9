// A long line whose searches cost more than a frame may spend (emphasis
// marks that never close, each looking on to the line's end) is drawn
// uncoloured rather than in colours that are not yet known, and more work
// between frames colours it exactly as highlighting from line 0 does.
#include "highlight/line_cache.hpp"
#include "vector_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using highlight::LineCache;
using highlight::SpanStyle;

using Lines = highlight_test::VectorLines;

std::string unclosed_emphasis(std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += "*a _b ";
  return out;
}

// The style of each of the first `n` bytes of line `row` of `lines`, highlighted from line 0.
std::vector<SpanStyle> reference_styles(const Lines& lines, std::size_t row, std::size_t n) {
  LineCache whole("md", LineCache::Mode::FromLineZero);
  const auto& runs = whole.runs(lines, row, row + 1);
  std::vector<SpanStyle> out;
  for (const highlight::StyledRun& r : *runs[0])
    for (std::size_t i = r.start; i < r.end && out.size() < n; ++i) out.push_back(r.style);
  return out;
}

std::vector<SpanStyle> styles(const highlight::LineRuns& runs, std::size_t n) {
  std::vector<SpanStyle> out;
  for (const highlight::StyledRun& r : *runs)
    for (std::size_t i = r.start; i < r.end && out.size() < n; ++i) out.push_back(r.style);
  return out;
}

constexpr std::size_t DRAWN = 80;

TEST(LineCacheBudget, ALineOverTheBudgetIsUncolouredUntilMoreWorkColoursItExactly) {
  Lines lines;
  lines.lines = {"# Title", "", unclosed_emphasis(6000)};
  const std::vector<std::size_t> drawn = {7, 0, DRAWN};
  LineCache cache("md", LineCache::Mode::Cached, {.search_budget = 2000, .search_budget_most = 1'000'000'000});
  const auto* runs = &cache.runs(lines, 0, 3, drawn);
  // The lines above keep their colours; the long one has none yet.
  EXPECT_EQ(styles((*runs)[0], 7), reference_styles(lines, 0, 7));
  EXPECT_FALSE((*runs)[2].has_value());
  ASSERT_TRUE(cache.pending());
  int frames = 1;
  while (cache.pending()) {
    ASSERT_LT(frames++, 40);
    cache.allow_more_work();
    runs = &cache.runs(lines, 0, 3, drawn);
    // No frame shows colours that differ from the line's own.
    if ((*runs)[2]) break;
  }
  ASSERT_TRUE((*runs)[2].has_value());
  EXPECT_FALSE(cache.pending());
  EXPECT_EQ(styles((*runs)[2], DRAWN), reference_styles(lines, 2, DRAWN));

  // A key in the line starts again from the frame's own budget.
  lines.lines[2].insert(10, "x");
  cache.edited(2);
  EXPECT_FALSE(cache.runs(lines, 0, 3, drawn)[2].has_value());
  EXPECT_TRUE(cache.pending());
}

TEST(LineCacheBudget, PastTheMostAllowedTheLineStaysUncolouredAndNothingIsPending) {
  Lines lines;
  lines.lines = {unclosed_emphasis(6000)};
  const std::vector<std::size_t> drawn = {DRAWN};
  LineCache cache("md", LineCache::Mode::Cached, {.search_budget = 1000, .search_budget_most = 4000});
  for (int frame = 0; frame < 10 && (frame == 0 || cache.pending()); ++frame) {
    if (frame > 0) cache.allow_more_work();
    EXPECT_FALSE(cache.runs(lines, 0, 1, drawn)[0].has_value());
  }
  EXPECT_FALSE(cache.pending());
  // Without more allowed, a frame does no more than its own budget.
  cache.allow_more_work();
  EXPECT_FALSE(cache.runs(lines, 0, 1, drawn)[0].has_value());
}

TEST(LineCacheBudget, OrdinaryLongLinesAreColouredInTheFirstFrame) {
  Lines lines;
  std::string js;
  while (js.size() < 40000) js += "var a=function(b){return b+\"x\"};/* c */";
  lines.lines = {js};
  LineCache js_cache("js"), md_cache("md");
  const std::vector<std::size_t> drawn = {DRAWN};
  EXPECT_TRUE(js_cache.runs(lines, 0, 1, drawn)[0].has_value());
  EXPECT_FALSE(js_cache.pending());
  // Short of the budget, the same Markdown line is coloured at once.
  Lines short_line;
  short_line.lines = {unclosed_emphasis(5000)};
  EXPECT_TRUE(md_cache.runs(short_line, 0, 1, drawn)[0].has_value());
  EXPECT_FALSE(md_cache.pending());
}

}  // namespace

// A line whose searches cost more than a frame may spend (emphasis marks
// that never close, each looking on to the line's end) is drawn uncoloured
// from the point its colours are known to, and so is every line below it,
// rather than in colours that are not yet known; more work between frames
// goes on from that point and colours it exactly as highlighting from
// line 0 does, or gives up for good.
#include "highlight/line_cache.hpp"
#include "vector_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using highlight::LineCache;
using highlight::LineRuns;
using highlight::SpanStyle;

using Lines = highlight_test::VectorLines;

std::string unclosed_emphasis(std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += "*a _b ";
  return out;
}

// The style of each byte of each line (with its "\n"), highlighted from line 0.
std::vector<std::vector<SpanStyle>> reference_styles(const Lines& lines) {
  LineCache whole("md", LineCache::Mode::FromLineZero);
  const auto& runs = whole.runs(lines, 0, lines.line_count());
  std::vector<std::vector<SpanStyle>> out(runs.size());
  for (std::size_t row = 0; row < runs.size(); ++row)
    for (const highlight::StyledRun& r : *runs[row])
      for (std::size_t i = r.start; i < r.end; ++i) out[row].push_back(r.style);
  return out;
}

// How many bytes of `runs` are coloured, failing the test where a colour
// differs from `want` or where a coloured byte follows an uncoloured one.
std::size_t coloured_bytes(const LineRuns& runs, const std::vector<SpanStyle>& want, std::size_t row) {
  if (!runs) return 0;
  const SpanStyle plain = highlight::uncoloured_style();
  std::size_t coloured = 0;
  bool past = false;
  for (const highlight::StyledRun& r : *runs) {
    for (std::size_t i = r.start; i < r.end; ++i) {
      if (r.style == plain) {
        past = true;
        continue;
      }
      EXPECT_FALSE(past) << "line " << row << " byte " << i << " coloured after an uncoloured one";
      EXPECT_TRUE(i < want.size() && r.style == want[i]) << "line " << row << " byte " << i;
      ++coloured;
    }
  }
  return coloured;
}

// Groups of such marks, each closed off by a code span: every search goes
// as far as the next span and tries each mark on the way, which looks on
// to the line's end; many searches, none of them alone too costly.
std::string grouped_emphasis(std::size_t groups) {
  std::string out;
  for (std::size_t g = 0; g < groups; ++g) out += unclosed_emphasis(300) + "`c` ";
  return out;
}

constexpr std::size_t DRAWN = 80;

TEST(LineCacheBudget, ALineOverTheBudgetIsUncolouredUntilMoreWorkColoursItExactly) {
  Lines lines;
  lines.lines = {"# Title", "", unclosed_emphasis(6000)};
  const auto want = reference_styles(lines);
  const std::vector<std::size_t> drawn = {7, 0, DRAWN};
  LineCache cache("md", LineCache::Mode::Cached,
                  {.search_budget = 2000, .search_budget_most = 1'000'000'000});
  const auto* runs = &cache.runs(lines, 0, 3, drawn);
  // The lines above keep their colours; the long one has few or none yet.
  EXPECT_EQ(coloured_bytes((*runs)[0], want[0], 0), 8u);
  EXPECT_LT(coloured_bytes((*runs)[2], want[2], 2), DRAWN);
  ASSERT_TRUE(cache.pending());
  // Frames for keys elsewhere, with no more allowed, do not make the search that fell short again.
  const std::size_t before = cache.tokenized_lines();
  cache.runs(lines, 0, 3, drawn);
  EXPECT_EQ(cache.tokenized_lines(), before);
  EXPECT_TRUE(cache.pending());
  for (int frames = 1; cache.pending(); ++frames) {
    ASSERT_LT(frames, 40);
    cache.allow_more_work();
    runs = &cache.runs(lines, 0, 3, drawn);
    // No frame shows colours that differ from the line's own.
    coloured_bytes((*runs)[2], want[2], 2);
  }
  EXPECT_GE(coloured_bytes((*runs)[2], want[2], 2), DRAWN);

  // A key in the line starts again from the frame's own budget.
  lines.lines[2].insert(3000, "x");
  cache.edited(2);
  EXPECT_LT(coloured_bytes(cache.runs(lines, 0, 3, drawn)[2], reference_styles(lines)[2], 2), DRAWN);
  EXPECT_TRUE(cache.pending());
}

TEST(LineCacheBudget, PastTheMostAllowedTheLineStaysUncolouredAndNothingIsPending) {
  Lines lines;
  lines.lines = {unclosed_emphasis(6000), "*below*"};
  const auto want = reference_styles(lines);
  const std::vector<std::size_t> drawn = {DRAWN, 7};
  LineCache cache("md", LineCache::Mode::Cached, {.search_budget = 1000, .search_budget_most = 4000});
  for (int frame = 0; frame < 10 && (frame == 0 || cache.pending()); ++frame) {
    if (frame > 0) cache.allow_more_work();
    const auto& runs = cache.runs(lines, 0, 2, drawn);
    EXPECT_LT(coloured_bytes(runs[0], want[0], 0), DRAWN);
    EXPECT_FALSE(runs[1].has_value());
  }
  EXPECT_FALSE(cache.pending());
  // Given up, it costs nothing more: the program can go idle.
  const std::size_t before = cache.tokenized_lines();
  cache.allow_more_work();
  EXPECT_FALSE(cache.runs(lines, 0, 2, drawn)[1].has_value());
  EXPECT_EQ(cache.tokenized_lines(), before);
  EXPECT_FALSE(cache.pending());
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
  short_line.lines = {unclosed_emphasis(1000)};
  const auto want = reference_styles(short_line);
  EXPECT_GE(coloured_bytes(md_cache.runs(short_line, 0, 1, drawn)[0], want[0], 0), DRAWN);
  EXPECT_FALSE(md_cache.pending());
}

// The lines below such a line need the state after all of it: it is
// tokenized a call's work at a time, each call going on where the last
// stopped, and until it is done those lines are drawn uncoloured.
TEST(LineCacheBudget, LinesBelowALineWorkedOnInSlicesAreUncolouredUntilItIsDoneThenExact) {
  Lines lines;
  lines.lines = {"# Title", grouped_emphasis(12), "*after*", "`code` and **bold**", "", "- item"};
  const std::size_t n = lines.line_count();
  const auto want = reference_styles(lines);
  const std::vector<std::size_t> whole(n, 1'000'000);
  // Each search within its budget; the line's searches together far past a call's work.
  LineCache cache("md", LineCache::Mode::Cached,
                  {.search_budget = 8'000'000, .search_budget_most = 8'000'000, .frame_work = 20'000});
  std::size_t reached = 0;
  int calls = 0;
  for (bool more = true; more; ++calls) {
    ASSERT_LT(calls, 2000);
    if (calls > 0) cache.allow_more_work();
    const auto& runs = cache.runs(lines, 0, n, whole);
    more = cache.pending();
    EXPECT_EQ(coloured_bytes(runs[0], want[0], 0), want[0].size());
    const std::size_t now = coloured_bytes(runs[1], want[1], 1);
    // Each call goes on from where the one before stopped.
    EXPECT_GE(now, reached);
    reached = now;
    for (std::size_t row = 2; row < n; ++row) {
      if (more) {
        EXPECT_FALSE(runs[row].has_value()) << row;
      } else {
        EXPECT_EQ(coloured_bytes(runs[row], want[row], row), want[row].size()) << row;
      }
    }
  }
  EXPECT_EQ(reached, want[1].size());
  // More than a few calls: the work was spread, not done in the first.
  EXPECT_GT(calls, 5);
  // Done, drawing again costs nothing and an edit below it does not reach it.
  lines.lines[3] += " x";
  cache.edited(3);
  const std::size_t before = cache.tokenized_lines();
  const auto& runs = cache.runs(lines, 0, n, whole);
  EXPECT_FALSE(cache.pending());
  EXPECT_LE(cache.tokenized_lines(), before + 3);
  const auto edited = reference_styles(lines);
  for (std::size_t row = 0; row < n; ++row) EXPECT_EQ(coloured_bytes(runs[row], edited[row], row), edited[row].size());

  // Edited near its start, the line is worked on again a call at a time:
  // nothing kept from its old text is shown for the new one.
  lines.lines[1].insert(2, "x ");
  cache.edited(1);
  const auto again = reference_styles(lines);
  calls = 0;
  for (bool more = true; more; ++calls) {
    ASSERT_LT(calls, 2000);
    if (calls > 0) cache.allow_more_work();
    const auto& now = cache.runs(lines, 0, n, whole);
    more = cache.pending();
    for (std::size_t row = 0; row < n; ++row) {
      const std::size_t coloured = coloured_bytes(now[row], again[row], row);
      if (!more) {
        EXPECT_EQ(coloured, again[row].size()) << row;
      } else if (row > 1) {
        EXPECT_FALSE(now[row].has_value()) << row;
      }
    }
  }
  EXPECT_GT(calls, 5);
}

TEST(LineCacheBudget, ALineThatNeedsTooMuchIsGivenUpAndNothingStaysPending) {
  Lines lines;
  lines.lines = {grouped_emphasis(20), "*after*"};
  const auto want = reference_styles(lines);
  const std::vector<std::size_t> whole(2, 1'000'000);
  LineCache cache("md", LineCache::Mode::Cached,
                  {.search_budget = 8'000'000, .search_budget_most = 8'000'000, .frame_work = 20'000,
                   .line_work_most = 6'000'000});
  int calls = 0;
  do {
    ASSERT_LT(++calls, 100);
    cache.allow_more_work();
    const auto& runs = cache.runs(lines, 0, 2, whole);
    coloured_bytes(runs[0], want[0], 0);
    EXPECT_FALSE(runs[1].has_value());
  } while (cache.pending());
  EXPECT_GT(calls, 2);
  EXPECT_EQ(cache.stalled_at(), 0u);
  // Nothing more is done for it until it is edited.
  const std::size_t before = cache.tokenized_lines();
  cache.allow_more_work();
  EXPECT_FALSE(cache.runs(lines, 0, 2, whole)[1].has_value());
  EXPECT_FALSE(cache.pending());
  EXPECT_EQ(cache.tokenized_lines(), before);
}

}  // namespace

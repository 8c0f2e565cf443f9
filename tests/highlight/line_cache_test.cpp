// The per-document highlighting cache gives, line for line, what highlighting
// the whole text gives, over random edits of a document kept as one string
// (as the desktop program keeps it: "\r\n" endings and a byte-order mark
// included), while re-tokenizing only what changed.
#include "highlight/line_cache.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using highlight::LineCache;
using highlight::LineRuns;
using highlight::SpanStyle;

// The text as one string plus the offsets where its lines start.
class TextLines final : public highlight::LineSource {
 public:
  explicit TextLines(std::string text) : text_(std::move(text)) { index(); }

  std::size_t line_count() const override { return starts_.size(); }
  std::string_view line(std::size_t i) const override {
    const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] - 1 : text_.size();
    return std::string_view(text_).substr(starts_[i], end - starts_[i]);
  }

  const std::string& text() const { return text_; }
  // Replaces bytes [from, to) by `with`; gives the first line changed.
  std::size_t replace(std::size_t from, std::size_t to, std::string_view with) {
    const std::size_t line = line_of(from);
    text_.replace(from, to - from, with);
    index();
    return line;
  }
  std::size_t line_of(std::size_t at) const {
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin()) - 1;
  }

 private:
  void index() {
    starts_.assign(1, 0);
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == '\n') starts_.push_back(i + 1);
  }
  std::string text_;
  std::vector<std::size_t> starts_;
};

// The style of every byte of each line's text (its "\n" left out), by
// highlighting the whole text at once; a failed line has none.
std::vector<std::vector<SpanStyle>> whole_text_styles(std::string_view ext, const std::string& text) {
  std::vector<std::vector<SpanStyle>> lines(1);
  for (const highlight::StyledSpan& span : highlight::highlighter().highlight_text(ext, text)) {
    for (char c : span.text) {
      if (c == '\n') lines.emplace_back();
      else lines.back().push_back(span.style);
    }
  }
  return lines;
}

::testing::AssertionResult same_as_whole_text(const std::vector<LineRuns>& got, const TextLines& doc,
                                              const std::vector<std::vector<SpanStyle>>& want, std::size_t first) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::size_t r = first + i;
    const std::size_t length = doc.line(r).size();
    if (!got[i]) return ::testing::AssertionFailure() << "line " << r << " failed";
    std::size_t at = 0;
    for (const highlight::StyledRun& run : *got[i]) {
      if (run.start != at) return ::testing::AssertionFailure() << "gap on line " << r;
      for (; at < std::min(run.end, length); ++at)
        if (!(want[r][at] == run.style)) return ::testing::AssertionFailure() << "line " << r << " byte " << at;
      at = run.end;
    }
    if (at < length) return ::testing::AssertionFailure() << "line " << r << " not covered";
  }
  return ::testing::AssertionSuccess();
}

const char* const C_SAMPLE =
    "#include <stdio.h>\r\n"
    "/* A block comment\r\n"
    "   over three lines */\r\n"
    "static const char *s = \"a \\\"quoted\\\" string\";\r\n"
    "\r\n"
    "int main(int argc, char **argv) {\r\n"
    "    // line comment\r\n"
    "    for (int i = 0; i < argc; ++i) {\r\n"
    "        printf(\"%s\\n\", argv[i]); /* trailing */\r\n"
    "    }\r\n"
    "#if 0\r\n"
    "    never();\r\n"
    "#endif\r\n"
    "    return 0;\r\n"
    "}\r\n";

const char* const MARKDOWN_SAMPLE =
    "# Title\n\nSome *emphasis* and `code`.\n\n```c\nint x = 1; /* inside a fence */\nchar *p = \"str\";\n```\n\n"
    "- item one\n- item **two**\n\n> quote\n> more\n\n    indented code\n";

std::string repeat(std::string_view s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

// Blocks of a few lines, few kept line by line: every way what is kept is
// cut, joined and let go happens within a small text.
const LineCache::Limits TINY{.block_lines = 6, .block_bytes = 200, .per_line_blocks = 3};

void random_session(std::string text, std::string_view ext, unsigned seed, LineCache::Limits limits = {}) {
  TextLines doc(std::move(text));
  LineCache cached(ext, LineCache::Mode::Cached, limits);
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // Pieces that open and close multi-line constructs weigh most.
  const std::vector<std::string_view> typed = {"/*", "*/", "`", "```", "\"", "#", "{", "}", "x", " ", "\r\n", "\n", "\r"};
  const std::size_t height = 12;

  for (int step = 0; step < 400; ++step) {
    const std::size_t at = pick(doc.text().size() + 1);
    switch (pick(3)) {
      case 0: {
        const std::size_t to = std::min(doc.text().size(), at + pick(6));
        cached.edited(doc.replace(at, to, ""));
        break;
      }
      default: cached.edited(doc.replace(at, at, typed[pick(typed.size())])); break;
    }
    // Frames are sometimes skipped, so changes pile up between two draws.
    if (pick(4) == 0) continue;
    std::size_t first = 0, last = doc.line_count();
    if (pick(3) != 0) {
      first = pick(doc.line_count());
      last = std::min(first + height, doc.line_count());
    }
    const auto& got = cached.runs(doc, first, last);
    ASSERT_EQ(got.size(), last - first);
    ASSERT_TRUE(same_as_whole_text(got, doc, whole_text_styles(ext, doc.text()), first))
        << "step " << step << " seed " << seed;
  }
}

TEST(LineCache, SameAsHighlightingTheWholeText) {
  for (unsigned seed : {1u, 2u, 3u}) {
    random_session("\xEF\xBB\xBF" + repeat(C_SAMPLE, 3), "c", seed);
    random_session(repeat(MARKDOWN_SAMPLE, 3), "md", seed);
    random_session("\xEF\xBB\xBF" + repeat(C_SAMPLE, 3), "c", seed, TINY);
    random_session(repeat(MARKDOWN_SAMPLE, 3), "md", seed, TINY);
  }
}

bool same_runs(const std::vector<LineRuns>& got, const std::vector<LineRuns>& want) {
  if (got.size() != want.size()) return false;
  for (std::size_t r = 0; r < got.size(); ++r) {
    if (got[r].has_value() != want[r].has_value()) return false;
    if (!got[r]) continue;
    if (got[r]->size() != want[r]->size()) return false;
    for (std::size_t k = 0; k < got[r]->size(); ++k) {
      const auto& a = (*got[r])[k];
      const auto& b = (*want[r])[k];
      if (a.start != b.start || a.end != b.end || !(a.style == b.style)) return false;
    }
  }
  return true;
}

// A file of thousands of lines, edited and viewed at places far apart, so
// that what is kept of lines drawn long ago is let go and made again.
TEST(LineCache, SameAsFromLineZeroOverJumpsInALargeFile) {
  for (unsigned seed : {4u, 5u}) {
    TextLines doc(repeat(C_SAMPLE, 300));
    LineCache cached("c", LineCache::Mode::Cached, {.block_lines = 64, .block_bytes = 8192, .per_line_blocks = 16});
    LineCache reference("c", LineCache::Mode::FromLineZero);
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::vector<std::string_view> typed = {"/*", "*/", "\"", "#if 0\r\n", "x", "\r\n", "\r\n\r\n\r\n"};
    std::size_t view = 0;
    for (int step = 0; step < 150; ++step) {
      // Edits mostly in or near the view, sometimes anywhere; some remove
      // more than a hundred lines at once.
      const std::size_t around = doc.text().size() * view / doc.line_count();
      std::size_t at = pick(3) == 0 ? pick(doc.text().size()) : std::min(doc.text().size(), around + pick(3000));
      while (at > 0 && at < doc.text().size() && doc.text()[at - 1] == '\r') --at;
      const std::size_t cut = pick(6) == 0 ? 6000 : pick(8);
      switch (pick(6)) {
        case 0: case 1: cached.edited(doc.replace(at, std::min(doc.text().size(), at + cut), "")); break;
        case 2: cached.edited(doc.replace(at, at, repeat("int y;\r\n", 150))); break;
        case 3: {
          // Lines joined one after another, across the places where what
          // is kept of the lines is cut.
          for (int k = 0; k < 70; ++k) {
            const std::size_t lf = doc.text().find("\r\n", at);
            if (lf == std::string::npos) break;
            cached.edited(doc.replace(lf, lf + 2, ""));
            at = lf;
          }
          break;
        }
        default: cached.edited(doc.replace(at, at, typed[pick(typed.size())])); break;
      }
      if (pick(3) == 0) view = pick(doc.line_count());
      const std::size_t last = std::min(view + 40, doc.line_count());
      const std::vector<LineRuns> want = reference.runs(doc, view, last);
      ASSERT_TRUE(same_runs(cached.runs(doc, view, last), want)) << "step " << step << " seed " << seed;
    }
  }
}

// Lines drawn only in part (the view scrolled sideways, lines left of it):
// what is drawn of each has the colours of the whole text.
TEST(LineCache, LinesDrawnInPartHaveTheColoursOfTheWholeText) {
  std::string minified;
  for (int i = 0; minified.size() < 40'000; ++i)
    minified += "var s" + std::to_string(i) + "=\"a/*b\",r=/x\\/y/g;/* c */if(a<b){f(`t${i}`)}";
  TextLines doc("// head\n" + minified + "\n\nvar after = 1;\n" + minified + "\n");
  const auto whole = whole_text_styles("js", doc.text());
  LineCache cache("js", LineCache::Mode::Cached, TINY);
  std::mt19937 rng(9);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int step = 0; step < 60; ++step) {
    const std::size_t first = pick(doc.line_count());
    const std::size_t last = std::min(doc.line_count(), first + 1 + pick(4));
    std::vector<std::size_t> drawn(last - first);
    for (std::size_t& d : drawn) d = pick(3) == 0 ? 0 : pick(41'000);
    const std::vector<LineRuns>& got = cache.runs(doc, first, last, drawn);
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::size_t r = first + i;
      const std::size_t need = std::min(drawn[i], doc.line(r).size());
      ASSERT_TRUE(got[i]) << r;
      std::size_t at = 0;
      for (const highlight::StyledRun& run : *got[i])
        for (at = run.start; at < std::min(run.end, need); ++at)
          ASSERT_TRUE(whole[r][at] == run.style) << "step " << step << " line " << r << " byte " << at;
      if (need > 0) {
        ASSERT_GE(got[i]->back().end, need) << "step " << step << " line " << r;
      }
    }
  }
}

TEST(LineCache, SameAsFromLineZeroModeAndAChangedExtensionStartsOver) {
  TextLines doc(repeat(C_SAMPLE, 2));
  LineCache cached("c");
  LineCache reference("c", LineCache::Mode::FromLineZero);
  const std::size_t n = doc.line_count();
  auto same = [&] {
    const std::vector<LineRuns> want = reference.runs(doc, 0, n);
    return same_runs(cached.runs(doc, 0, n), want);
  };
  EXPECT_TRUE(same());
  cached.set_extension("md");
  reference.set_extension("md");
  EXPECT_TRUE(same());
}

// Lines that differ, so that none is tokenized once for many.
std::string numbered(std::string_view pattern, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string line(pattern);
    line.replace(line.find('#'), 1, std::to_string(i));
    out += line;
  }
  return out;
}

TEST(LineCache, AnEditRetokenizesOnlyUntilTheStateMeetsTheCachedOne) {
  TextLines doc(numbered("int x# = 1;\r\n", 2000));
  const std::size_t n = doc.line_count();
  LineCache cache("c");
  cache.runs(doc, n - 40, n);
  EXPECT_EQ(cache.tokenized_lines(), n);
  auto retokenized = [&](std::size_t at, std::size_t to, std::string_view with, std::size_t first) {
    const std::size_t before = cache.tokenized_lines();
    cache.edited(doc.replace(at, to, with));
    cache.runs(doc, first, std::min(first + 40, doc.line_count()));
    return cache.tokenized_lines() - before;
  };

  // Typing, Enter and Backspace in drawn lines: the lines changed only.
  const std::size_t near_end = doc.text().find("x1990 ");
  EXPECT_EQ(retokenized(near_end, near_end, "y", n - 40), 1u);
  EXPECT_EQ(retokenized(near_end, near_end, "\r\n", n - 40), 2u);
  EXPECT_EQ(retokenized(near_end, near_end + 2, "", n - 40), 1u);
  // Lines joined by Backspace at their start, one per frame, through more
  // than the lines kept together.
  cache.runs(doc, n - 200, n);
  for (int k = 0; k < 70; ++k) {
    const std::size_t lf = doc.text().rfind("\r\n", doc.text().find("x1960 "));
    EXPECT_LE(retokenized(lf, lf + 2, "", doc.line_of(lf) - 20), 1u) << k;
  }
  // An edit far above what is drawn that leaves the state as it was: no
  // more than the lines kept together with it.
  EXPECT_LT(retokenized(doc.text().find("x100 "), doc.text().find("x100 "), "z", n - 40), 100u);
  // A comment opened and not closed recolours everything below it...
  const std::size_t quarter = doc.text().find("int x500 ");
  EXPECT_GT(retokenized(quarter, quarter, "/*", n - 40), n / 2);
  // ...and a letter typed inside it, far below, only its line.
  const std::size_t below = doc.text().find("x1995 ");
  EXPECT_EQ(retokenized(below, below, "y", n - 40), 1u);
  // Lines drawn before cost nothing to draw again.
  const std::size_t before = cache.tokenized_lines();
  cache.runs(doc, n - 40, n);
  EXPECT_EQ(cache.tokenized_lines(), before);
}

// A jump to the end uses every block in one call; what is kept line by line
// must still come down to the limit, and not the lines just drawn.
TEST(LineCache, AJumpToTheEndKeepsNoMoreThanTheLimitLineByLine) {
  TextLines doc(numbered("int x# = 1;\n", 200));
  const std::size_t n = doc.line_count();
  LineCache cache("c", LineCache::Mode::Cached, TINY);
  cache.runs(doc, n - 4, n);
  EXPECT_LE(cache.per_line_block_count(), TINY.per_line_blocks);
  const std::size_t before = cache.tokenized_lines();
  cache.runs(doc, n - 4, n);
  EXPECT_EQ(cache.tokenized_lines(), before);
}

// A jump to the end of a long file keeps line by line the lines drawn and a
// few blocks passed over, not every line before them; lines passed over
// are coloured right when drawn later.
TEST(LineCache, AJumpKeepsLineByLineOnlyAFewBlocksPassedOver) {
  TextLines doc(numbered("int x# = 1; /* # */\r\n", 20000));
  const std::size_t n = doc.line_count();
  const LineCache::Limits limits{.block_lines = 64, .block_bytes = 8192, .per_line_blocks = 2048, .unseen_per_line_blocks = 8};
  LineCache cache("c", LineCache::Mode::Cached, limits);
  LineCache reference("c", LineCache::Mode::FromLineZero);
  cache.runs(doc, n - 40, n);
  EXPECT_LE(cache.kept_lines(), (8 + 2) * 64u);
  for (const std::size_t first : {n / 2, std::size_t{700}, n - 80}) {
    const std::vector<LineRuns> want = reference.runs(doc, first, first + 40);
    EXPECT_TRUE(same_runs(cache.runs(doc, first, first + 40), want)) << first;
  }
  EXPECT_LE(cache.kept_lines(), (8 + 6) * 64u);
}

}  // namespace

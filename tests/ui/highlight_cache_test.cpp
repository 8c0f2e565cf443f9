// The highlighting cache gives exactly what highlighting from line 0 gives,
// over random edits, undos, redos and jumps, while re-tokenizing only what
// changed.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "buffer/buffer.hpp"
#include "ui/highlight_cache.hpp"

namespace {

using ui::HighlightCache;

const char* const C_SAMPLE = R"(#include <stdio.h>
/* A block comment
   over three lines */
static const char *s = "a \"quoted\" string";

int main(int argc, char **argv) {
    // line comment
    for (int i = 0; i < argc; ++i) {
        printf("%s\n", argv[i]); /* trailing */
    }
#if 0
    never();
#endif
    return 0;
}
)";

const char* const MARKDOWN_SAMPLE = R"(# Title

Some *emphasis* and `code`.

```c
int x = 1; /* inside a fence */
char *p = "str";
```

- item one
- item **two**

> quote
> more

    indented code
)";

std::string repeat(const char* s, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += s;
  return out;
}

::testing::AssertionResult same_rows(const std::vector<ui::LineRuns>& got, const std::vector<ui::LineRuns>& want,
                                     std::size_t first) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " rows, expected " << want.size();
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i].has_value() != want[i].has_value()) return ::testing::AssertionFailure() << "row " << first + i;
    if (!got[i]) continue;
    const auto& a = *got[i];
    const auto& b = *want[i];
    bool same = a.size() == b.size();
    for (std::size_t k = 0; same && k < a.size(); ++k)
      same = a[k].start == b[k].start && a[k].end == b[k].end && a[k].style == b[k].style;
    if (!same) return ::testing::AssertionFailure() << "runs differ on row " << first + i;
  }
  return ::testing::AssertionSuccess();
}

void random_session(const std::string& text, const char* name, unsigned seed) {
  buffer::Buffer b = buffer::Buffer::from_text(text, std::filesystem::path(name));
  HighlightCache cached;
  HighlightCache reference(HighlightCache::Mode::FromLineZero);
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // Characters that open and close multi-line constructs weigh most.
  const std::u32string typed = U"/*/*`\"#{}x ";
  const std::size_t height = 12;
  std::size_t scroll = 0;

  for (int step = 0; step < 600; ++step) {
    switch (pick(12)) {
      case 0: case 1: case 2: b.insert_char(typed[pick(typed.size())]); break;
      case 3: b.insert_newline(); break;
      case 4: b.backspace(); break;
      case 5: b.delete_forward(); break;
      case 6: b.undo(); break;
      case 7: b.redo(); break;
      case 8:
        // A direct cursor write leaves the typing run open, so one undo
        // step can span rows far apart.
        b.cursor_row = pick(b.line_count());
        b.cursor_col = pick(b.line_len(b.cursor_row) + 1);
        break;
      case 9: b.move_cursor(static_cast<std::ptrdiff_t>(pick(7)) - 3, 0); break;
      case 10: b.move_to_document_end(); break;
      default: b.cursor_row = b.cursor_col = 0; break;
    }
    // Frames are sometimes skipped, so changes pile up between two draws.
    if (pick(4) == 0) continue;
    std::size_t first, last;
    switch (pick(5)) {
      case 0:
        first = 0;
        last = b.line_count();
        break;
      case 1:
        first = pick(b.line_count());
        last = first + height;
        break;
      default:
        if (b.cursor_row < scroll) scroll = b.cursor_row;
        if (b.cursor_row >= scroll + height) scroll = b.cursor_row - height + 1;
        first = scroll;
        last = scroll + height;
    }
    const auto want = reference.rows(b, first, last);
    const auto& got = cached.rows(b, first, last);
    ASSERT_TRUE(same_rows(got, want, first)) << "step " << step << " seed " << seed;
  }
}

TEST(HighlightCache, SameAsHighlightingFromLineZero) {
  for (unsigned seed : {1u, 2u, 3u}) {
    random_session(repeat(C_SAMPLE, 4), "sample.c", seed);
    random_session(repeat(MARKDOWN_SAMPLE, 4), "sample.md", seed);
  }
}

TEST(HighlightCache, OpeningACommentRecoloursTheRowsBelow) {
  buffer::Buffer b = buffer::Buffer::from_text(C_SAMPLE, std::filesystem::path("x.c"));
  HighlightCache cached;
  HighlightCache reference(HighlightCache::Mode::FromLineZero);
  const std::size_t n = b.line_count();
  const auto before = cached.rows(b, 0, n);
  b.cursor_row = 5;
  b.insert_char(U'/');
  b.insert_char(U'*');
  ASSERT_TRUE(same_rows(cached.rows(b, 0, n), reference.rows(b, 0, n), 0));
  EXPECT_FALSE(same_rows(cached.rows(b, 7, 8), std::vector<ui::LineRuns>(before.begin() + 7, before.begin() + 8), 7));
  b.undo();
  EXPECT_TRUE(same_rows(cached.rows(b, 0, n), before, 0));
}

TEST(HighlightCache, EditsFarDownTheFileRetokenizeOnlyWhatChanged) {
  buffer::Buffer b = buffer::Buffer::from_text(repeat(C_SAMPLE, 400), std::filesystem::path("big.c"));
  const std::size_t n = b.line_count();
  // Work counted in one call, which a frame's time would spread over more in a slower build.
  HighlightCache cache(HighlightCache::Mode::Cached, highlight::LineCache::Limits{});
  cache.rows(b, n - 40, n);
  EXPECT_EQ(cache.tokenized_lines(), n);

  struct Step {
    const char* what;
    void (*act)(buffer::Buffer&);
    std::size_t at_most;  // lines tokenized for the next frame at the end
  } steps[] = {
      {"typing", [](buffer::Buffer& buf) { buf.move_to_document_end(); buf.insert_char(U'x'); }, 1},
      {"newline", [](buffer::Buffer& buf) { buf.insert_newline(); }, 2},
      {"undo", [](buffer::Buffer& buf) { buf.undo(); }, 2},
      {"redo", [](buffer::Buffer& buf) { buf.redo(); }, 2},
      {"backspace", [](buffer::Buffer& buf) { buf.backspace(); }, 2},
  };
  for (const Step& step : steps) {
    step.act(b);
    const std::size_t before = cache.tokenized_lines();
    const std::size_t count = b.line_count();
    cache.rows(b, count - 40, count);
    EXPECT_LE(cache.tokenized_lines() - before, step.at_most) << step.what;
  }

  // An edit at the top that leaves the state after its row as it was does
  // not make the rows below it stale: going back to rows drawn before
  // tokenizes nothing, and rows only passed over cost no more than the
  // few dozen rows kept together with them.
  b.cursor_row = 5;
  b.cursor_col = 0;
  b.insert_char(U'y');
  cache.rows(b, 0, 40);
  std::size_t before = cache.tokenized_lines();
  cache.rows(b, n - 40, n);
  EXPECT_EQ(cache.tokenized_lines() - before, 0u);
  before = cache.tokenized_lines();
  cache.rows(b, n / 2, n / 2 + 40);
  EXPECT_LT(cache.tokenized_lines() - before, 200u);
}

TEST(HighlightCache, ForgetsClosedBuffersAndStartsAgainForANewOneOnTheSamePath) {
  HighlightCache cache;
  std::vector<buffer::Buffer> tabs;
  tabs.push_back(buffer::Buffer::from_text("int a;\n", std::filesystem::path("a.c")));
  cache.rows(tabs[0], 0, 1);
  tabs.clear();
  cache.keep_only(tabs);
  // Same path, different text: nothing of the old buffer may show through.
  tabs.push_back(buffer::Buffer::from_text("/* a */\n", std::filesystem::path("a.c")));
  HighlightCache reference(HighlightCache::Mode::FromLineZero);
  EXPECT_TRUE(same_rows(cache.rows(tabs[0], 0, 1), reference.rows(tabs[0], 0, 1), 0));
}

}  // namespace

// Long lines are tokenized only as far as the view shows them, yet every
// frame (once no colours wait for work) shows exactly what highlighting the
// file from line 0 shows: random
// edits, undos and redos at random places of long lines, the view scrolled
// sideways and not, on minified JavaScript, JSON, CSS, C with a 100 KB
// line and Markdown with long paragraphs.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/handle_key.hpp"
#include "fixture.hpp"
#include "ui/palette.hpp"

namespace {

using ui_test::TempDir;

std::string joined(const std::string& piece, std::size_t size, const char* glue = "") {
  std::string out;
  for (int i = 0; out.size() < size; ++i) {
    out += piece;
    out += std::to_string(i);
    out += glue;
  }
  return out;
}

struct Sample {
  const char* name;
  std::string text;
  int steps;
};

std::vector<Sample> samples() {
  const std::string js =
      R"(function a(b,c){var d="str\"ing",e='x',f=`t${b+1}`;if(/re[g]x\//.test(d))return c/2;/* c */)"
      R"(for(var g=0;g<b.length;g++){e+=b[g]}return{k:e,"q":[1,2.5e3,null]}}var v)";
  const std::string json = R"({"key":"value with \"quotes\"","n":-12.5e3,"list":[true,false,null,{"deep":"x"}]},)";
  const std::string css = R"(.a>b:hover,#id[data-x="y"]{color:#fff;margin:0 auto;background:url("i.png")}@media (max-width:600px){.c{d:1px}})";
  const std::string prose = "Some *emphasis* and **strong** text with `code`, a [link](http://x.y) and more words ";
  std::string c = "#include <stdio.h>\n/* before */\nint data[] = {";
  c += joined("0x1f, \"s\", 'c', /* n */ ", 100'000);
  c += "};\nint main(void) { return data[0]; }\n";
  return {
      {"min.js", "/* head */\n" + joined(js, 14'000) + "\n", 80},
      {"data.json", "[" + joined(json, 14'000) + "{}]\n", 80},
      {"site.css", joined(css, 14'000) + "\n", 80},
      {"long.c", c, 12},
      {"notes.md", "# Title\n\n" + joined(prose, 14'000) + "\n\n" + joined(prose, 9'000) + "\n\n- item\n", 80},
  };
}

term::Terminal backend() {
  auto t = term::Terminal::with_backend({[](std::string_view) -> term::Result<void> { return {}; },
                                         []() -> term::Result<term::Size> { return term::Size{70, 14}; }});
  return std::move(*t);
}

::testing::AssertionResult same_screen(const term::CellGrid& a, const term::CellGrid& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!term::CellGrid::same_cell(a, b, x, y))
        return ::testing::AssertionFailure() << "cell " << x << "," << y << "\n" << a.row_text(y) << "\n" << b.row_text(y);
  return ::testing::AssertionSuccess();
}

// A frame drawn while colours wait for work: every cell shows the text of
// highlighting from line 0, in its colours or uncoloured, never in others.
::testing::AssertionResult no_guessed_colour(const term::CellGrid& a, const term::CellGrid& b) {
  const term::Color plain = ui::palette::theme_foreground();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (term::CellGrid::same_cell(a, b, x, y)) continue;
      const term::Cell& c = a.cell(x, y);
      const term::Style s = c.style();
      const bool uncoloured = a.symbol(x, y) == b.symbol(x, y) &&
                              c.is_continuation() == b.cell(x, y).is_continuation() && s.fg == plain &&
                              s.bg == b.cell(x, y).style().bg && !s.bold && !s.italic && !s.underlined;
      if (!uncoloured)
        return ::testing::AssertionFailure() << "cell " << x << "," << y << "\n" << a.row_text(y) << "\n" << b.row_text(y);
    }
  return ::testing::AssertionSuccess();
}

TEST(LongLines, EveryFrameIsTheFrameOfHighlightingFromLineZero) {
  TempDir dir;
  for (const Sample& sample : samples()) {
    app::App a(dir.write(sample.name, sample.text).string());
    ASSERT_EQ(a.tabs.size(), 1u);
    buffer::Buffer& b = a.tabs[0];
    term::Terminal shown = backend(), reference = backend();
    ui::HighlightCache cache, from_line_zero(ui::HighlightCache::Mode::FromLineZero);
    std::mt19937 rng(7);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto press = [&](app::KeyCode code, bool ctrl = false) {
      app::KeyPress k{code, {}};
      k.mods.ctrl = ctrl;
      app::handle_key(a, k);
    };
    const std::u32string typed = U"\"'`/*{}[]()<>;:,.-#x 1\\";
    for (int step = 0; step < sample.steps; ++step) {
      switch (pick(12)) {
        case 0: case 1: case 2: case 3: press(app::KeyCode::character(typed[pick(typed.size())])); break;
        case 4: press(app::Key::Backspace); break;
        case 5: press(app::Key::Delete); break;
        case 6: press(app::KeyCode::character(U'z'), true); break;
        case 7: press(app::KeyCode::character(U'y'), true); break;
        case 8: press(pick(8) == 0 ? app::Key::Enter : app::Key::Home); break;
        default: {
          // Somewhere on a line, long ones most: the view follows sideways.
          std::size_t row = pick(b.line_count());
          for (std::size_t r = 0; r < b.line_count(); ++r)
            if (b.line_len(r) > b.line_len(row) && pick(2) == 0) row = r;
          b.cursor_row = row;
          b.cursor_col = pick(b.line_len(row) + 1);
          break;
        }
      }
      // Frames are sometimes skipped, as when keys arrive together.
      if (pick(4) == 0) continue;
      ASSERT_TRUE(shown.draw([&](term::Frame& f) { ui::draw(f, a, cache); }, term::Painting::EveryCell));
      ASSERT_TRUE(reference.draw([&](term::Frame& f) { ui::draw(f, a, from_line_zero); }));
      // A line too costly for one frame is coloured by the frames drawn
      // between keys, as the terminal loop draws them; until then what it
      // shows is uncoloured, never guessed.
      for (int idle = 0; cache.pending(); ++idle) {
        ASSERT_TRUE(no_guessed_colour(shown.screen(), reference.screen())) << sample.name << " step " << step;
        ASSERT_LT(idle, 100) << sample.name << " step " << step;
        cache.allow_more_work();
        ASSERT_TRUE(shown.draw([&](term::Frame& f) { ui::draw(f, a, cache); }, term::Painting::EveryCell));
      }
      ASSERT_TRUE(same_screen(shown.screen(), reference.screen()))
          << sample.name << " step " << step << " row " << b.cursor_row << " col " << b.cursor_col;
    }
  }
}

// Some searches read to the line's end (JavaScript looks past every "="
// for a "=>" ending the line): an edit there changes what they find, and
// with it colours far before the edit, where the view is taken up again.
TEST(LongLines, AnEditAtTheEndRecoloursWhatLookedAheadToIt) {
  TempDir dir;
  app::App a(dir.write("arrow.js", "var " + joined("a=b+c,d", 20'000, ",") + "\n").string());
  buffer::Buffer& b = a.tabs[0];
  term::Terminal shown = backend(), reference = backend();
  ui::HighlightCache cache, from_line_zero(ui::HighlightCache::Mode::FromLineZero);
  auto frame_matches = [&](const char* what) {
    ASSERT_TRUE(shown.draw([&](term::Frame& f) { ui::draw(f, a, cache); }, term::Painting::EveryCell));
    ASSERT_TRUE(reference.draw([&](term::Frame& f) { ui::draw(f, a, from_line_zero); }));
    for (int idle = 0; cache.pending(); ++idle) {
      ASSERT_TRUE(no_guessed_colour(shown.screen(), reference.screen())) << what;
      ASSERT_LT(idle, 100) << what;
      cache.allow_more_work();
      ASSERT_TRUE(shown.draw([&](term::Frame& f) { ui::draw(f, a, cache); }, term::Painting::EveryCell));
    }
    ASSERT_TRUE(same_screen(shown.screen(), reference.screen())) << what << " col " << b.cursor_col;
  };
  auto type = [&](std::u32string_view keys) {
    for (char32_t c : keys) app::handle_key(a, app::KeyPress{app::KeyCode::character(c), {}});
  };
  for (std::size_t col : {b.line_len(0) / 2, b.line_len(0) - 40, b.line_len(0)}) {
    b.cursor_col = col;
    frame_matches("moved");
    type(U"=>");
    frame_matches("typed =>");
    app::handle_key(a, app::KeyPress{app::Key::Backspace, {}});
    frame_matches("took > back");
    type(U" ");
    frame_matches("typed a space");
  }
}

}  // namespace

// The editor view: gutter, scrolling, cursor and find marks on the cells
// where characters are drawn, and colours from the highlighter.
#include <filesystem>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <tuple>

#include "fixture.hpp"
#include "app/handle_key.hpp"
#include "highlight/highlighter.hpp"
#include "text/utf8.hpp"
#include "ui/editor_view.hpp"
#include "ui/palette.hpp"

namespace {

using namespace ui_test;
using term::Style;
namespace palette = ui::palette;

const Style GUTTER = Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::GUTTER_BG);
const Style MATCH = Style{}.with_fg(palette::MATCH_TEXT).with_bg(palette::MATCH_BG);

// An App with `text` open as the only tab and the explorer hidden, so the
// editor column is the whole width, rows 1 to height - 2.
struct Editor {
  // Must stay declared before app: members are built in declaration order, and app's initialiser
  // reads dir.path(). Destruction runs the other way, so app goes first.
  TempDir dir;
  app::App app;
  explicit Editor(std::string_view text, std::string_view name = "f.txt")
      : app(dir.path().string()) {
    app.open_file(dir.write(name, text));
    app.show_explorer = false;
  }
  buffer::Buffer& buffer() { return app.tabs[0]; }
};

// Ends each line with a newline, the last one included. The editor does not count an extra line
// after it: lines(9) still gets a one-digit gutter.
std::string lines(int n, std::string_view each = "x") {
  std::string s;
  for (int i = 0; i < n; ++i) s.append(each).push_back('\n');
  return s;
}

// The gutter is as wide as the largest line number plus a space on each side, and smaller numbers
// are right-aligned in it. With 10 lines, row 1 therefore reads "  1 x".
TEST(EditorView, GutterWidthFollowsTheLineCount) {
  struct Case {
    int lines;
    int row;  // screen row to look at
    std::string shown;
  } cases[] = {
      {9, 1, " 1 x"}, {9, 9, " 9 x"}, {10, 1, "  1 x"}, {10, 10, " 10 x"}, {100, 1, "   1 x"},
  };
  for (const Case& c : cases) {
    Editor e(lines(c.lines));
    const Screen s = draw(e.app);
    EXPECT_EQ(s.text(0, c.row, static_cast<int>(c.shown.size())), c.shown) << c.lines;
    EXPECT_EQ(s.style(0, c.row), GUTTER);
    // The last character of c.shown is the text, so size - 2 is the final gutter cell, the space
    // after the number.
    EXPECT_EQ(s.style(static_cast<int>(c.shown.size()) - 2, c.row), GUTTER);
  }
}

TEST(EditorView, EmptyFileShowsLineOneAndTheCursorAfterTheGutter) {
  Editor e("");
  const Screen s = draw(e.app);
  EXPECT_EQ(s.row(1), " 1" + spaces(78));
  EXPECT_EQ(s.row(2), spaces(80));  // below the last line: background only
  EXPECT_EQ(s.style(5, 2), Style{}.with_fg(palette::theme_foreground()).with_bg(palette::theme_background()));
  EXPECT_EQ(s.cursor, (term::Position{3, 1}));
  EXPECT_EQ(e.app.page_height, 22u);
}

// The page has 22 rows. The view moves only when the cursor leaves it, and then just far enough:
// row 22 gives 22 - 21 = 1, and row 10, above the view, becomes the top row.
TEST(EditorView, VerticalScrollFollowsTheCursorWithoutMargin) {
  Editor e(lines(99));
  buffer::Buffer& b = e.buffer();
  struct Step {
    std::size_t cursor_row;
    std::size_t scroll_row;
  } steps[] = {{21, 0}, {22, 1}, {43, 22}, {30, 22}, {10, 10}, {98, 77}};
  // The steps share one buffer, and each starts from the scroll the last one left. Row 30 keeps 22
  // only because the step to row 43 came before it.
  for (const Step& st : steps) {
    b.cursor_row = st.cursor_row;
    const Screen s = draw(e.app);
    EXPECT_EQ(b.scroll_row, st.scroll_row) << st.cursor_row;
    EXPECT_EQ(s.text(0, 1, 4), (st.scroll_row + 1 < 10 ? "  " : st.scroll_row + 1 < 100 ? " " : "") +
                                   std::to_string(st.scroll_row + 1) + " ");
    // With 99 lines the gutter takes 4 cells, two of them digits, so column 0 of the text is at x
    // = 4.
    EXPECT_EQ(s.cursor, (term::Position{4, 1 + static_cast<int>(st.cursor_row - st.scroll_row)}));
  }
}

// Scrolling is measured in cells. The cursor at cell 45 needs 45 - 19 = 26 to stand in the last of
// the 20 columns, at x = 3 + 19 = 22. After 12 tabs, character 13 is at cell 49, which gives 49 -
// 19 = 30.
TEST(EditorView, HorizontalScrollKeepsTheCursorCellInView) {
  // Width 23 with a 3-column gutter leaves a 20-column text area.
  struct Case {
    std::string line;
    std::size_t cursor_col;
    std::size_t scroll_col;  // in cells
    int cursor_x;
    std::string shown;  // the text area
  } cases[] = {
      {"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 45, 26, 22, "qrstuvwxyzABCDEFGHIJ"},
      {"0123456789", 10, 0, 13, "0123456789" + spaces(10)},
      // After a tab the cursor stands on the character it names.
      {"\tx", 1, 0, 7, "    x" + spaces(15)},
      {"\t\tx", 2, 0, 11, "        x" + spaces(11)},
      {"日本x", 2, 0, 7, "日本x" + spaces(15)},
      // 12 tabs are 48 cells: scrolled by cells, not characters.
      {std::string(12, '\t') + "end", 13, 30, 22, spaces(18) + "en"},
      // A wide character under the cursor at the edge scrolls in whole.
      {"0123456789012345678日", 19, 1, 21, "123456789012345678日"},
  };
  for (const Case& c : cases) {
    Editor e(c.line + "\n");
    e.buffer().cursor_col = c.cursor_col;
    // Drawing is what updates the scroll: the cursor is set directly on the buffer, and scroll_col
    // is read back only after this call.
    const Screen s = draw(e.app, 23);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(e.buffer().scroll_col, c.scroll_col);
    EXPECT_EQ(s.cursor, (term::Position{c.cursor_x, 1}));
    EXPECT_EQ(s.text(3, 1, 20), c.shown);
  }
}

TEST(EditorView, WideCharacterCutByTheLeftEdgeLeavesABlankCell) {
  Editor e("日本語テキスト\n");  // 7 wide characters, 14 cells
  buffer::Buffer& b = e.buffer();
  b.cursor_col = 7;
  // This starting scroll is too small for the cursor, so the draw has to replace it: the cursor
  // cell 14 must fit in 10 columns, and 14 - 9 = 5.
  b.scroll_col = 3;
  const Screen s = draw(e.app, 13);  // a 10-column text area
  EXPECT_EQ(b.scroll_col, 5u);  // the end-of-line cursor at cell 14 pulls the view right
  // Cell 5 is the right half of 語, whose left half is out of view, so a space stands in for it.
  // テキスト follows in cells 6 to 13, and the last space is the cell of the cursor.
  EXPECT_EQ(s.text(3, 1, 10), " テキスト ");
  EXPECT_EQ(s.cursor, (term::Position{12, 1}));
}

TEST(EditorView, FindMarksLandOnTheCellsOfTheMatches) {
  struct Case {
    std::string line, query;
    std::string marked;  // one flag per text cell: '^' marked
  } cases[] = {
      {"abab", "ab", "^^^^"},
      {"aaa", "aa", "^^ "},
      {"xAbCx", "abc", " ^^^ "},
      {"\tab", "ab", "    ^^"},
      {"\tab\tab", "b", "     ^     ^"},
      {"日ab", "ab", "  ^^"},
      {"abc", "", "   "},
      // Folded as find folds: whole texts, marks on the characters matched.
      {"xİy", "İ", " ^ "},
      {"İx", "i", "^ "},
      {"ΣΊΣΥΦΟΣ", "φος", "    ^^^"},
      {"ΣΊΣΥΦΟΣ", "ΣΊΣ", "^^^    "},
  };
  for (const Case& c : cases) {
    Editor e(c.line + "\n");
    e.app.popup.state = app::Popup::Find{c.query};
    const Screen s = draw(e.app);
    SCOPED_TRACE(c.line + " / " + c.query);
    std::string marked;
    for (int x = 3; x < 3 + static_cast<int>(c.marked.size()); ++x) {
      const Style st = s.style(x, 1);
      marked += (st.fg == MATCH.fg && st.bg == MATCH.bg) ? '^' : ' ';
    }
    EXPECT_EQ(marked, c.marked);
    EXPECT_NE(s.cursor, (term::Position{3, 1}));  // the find bar holds the cursor
  }
}

TEST(EditorView, CursorOnlyWhenTheEditorHasTheKeys) {
  Editor e("abc\n");
  EXPECT_TRUE(draw(e.app).cursor);
  e.app.focus = app::Focus::Explorer;
  EXPECT_FALSE(draw(e.app).cursor);
  e.app.focus = app::Focus::Editor;
  e.app.popup.state = app::Popup::QuickOpen{};
  // Quick open may show a cursor of its own, so the check is that it is not at the editor's
  // position, not that there is none.
  EXPECT_NE(draw(e.app).cursor, (term::Position{3, 1}));
}

// The expected colours come from the highlighter itself, so a change of theme does not break the
// test. Only the foreground and italics follow the spans; the background must be the theme's.
TEST(EditorView, TextTakesTheHighlighterColoursOverTheThemeBackground) {
  const std::string line = "int main(void) { return 0; } /* c */";
  Editor e(line + "\n", "m.c");
  const Screen s = draw(e.app);
  const auto spans = highlight::highlighter().highlight_lines("c", std::vector<std::string>{line}, 1);
  ASSERT_EQ(spans.size(), 1u);
  int x = 3;
  std::set<std::tuple<int, int, int>> colours;
  for (const highlight::StyledSpan& span : spans[0]) {
    // x moves on one cell per byte, which holds because the line is plain ASCII. A newline ends
    // the walk, as it takes no cell.
    for (std::size_t i = 0; i < span.text.size() && span.text[i] != '\n'; ++i, ++x) {
      const Style st = s.style(x, 1);
      EXPECT_EQ(st.fg, palette::from_rgba(span.style.foreground)) << x;
      EXPECT_EQ(st.bg, palette::theme_background()) << x;
      EXPECT_EQ(st.italic, (span.style.font & highlight::FONT_ITALIC) != 0) << x;
      colours.insert({st.fg.r(), st.fg.g(), st.fg.b()});
    }
  }
  // Proves that the spans covered the whole line; otherwise the loop could have skipped cells
  // without a failure.
  EXPECT_EQ(x, 3 + static_cast<int>(line.size()));
  // Guards against a highlighter that returns one colour for everything, which would satisfy the
  // comparisons above.
  EXPECT_GE(colours.size(), 3u);
}

// Ten lines would need a 4-cell gutter, but the column has 3. The gutter shrinks to fit and keeps
// its trailing space, giving " 1 ". No cell is left for text, so no cursor is set, while
// page_height still follows the height of the rectangle.
TEST(EditorView, NarrowColumnIsAllGutter) {
  Editor e(lines(10));
  term::CellGrid grid(20, 5);
  term::Frame frame(grid);
  ui::HighlightCache cache;
  ui::draw_editor_view(frame, {2, 1, 3, 3}, e.app, cache);
  EXPECT_EQ(grid.row_text(1, 2, 3), " 1 ");
  EXPECT_EQ(grid.row_text(3, 2, 3), " 3 ");
  EXPECT_EQ(frame.cursor(), std::nullopt);
  EXPECT_EQ(e.app.page_height, 3u);
}

TEST(EditorView, CellColumnCountsTabsWideAndZeroWidthCharacters) {
  struct Case {
    std::string line;
    std::size_t char_col, cell;
  } cases[] = {
      {"abc", 2, 2}, {"\tx", 1, 4}, {"日本x", 2, 4}, {"e\u0301x", 2, 1}, {"a\rb", 2, 1}, {"ab", 5, 2},
      // Direction and invisible marks take a cell each; a joiner none.
      {"a\u202Eb", 2, 2}, {"\u200Bx", 1, 1}, {"\u2066\u200F", 2, 2}, {"a\u200Dx", 2, 1},
      // Emoji joined by a joiner share the first one's cells; anything else after it takes its own.
      {"\U0001F468\u200D\U0001F469x", 3, 2}, {"\U0001F468\u200D\U0001F469\u200D\U0001F467x", 5, 2},
      {"\U0001F468\u200Dx", 3, 3}, {"a\u200Dxy", 3, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::cell_column(c.line, c.char_col), c.cell) << c.line;
}

// The row and the cursor agree on joined emoji: one picture in two cells.
TEST(EditorView, JoinedEmojiTakeTheFirstOnesCells) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  Editor e(family + "x\u200D\U0001F469 a\u200Db\n");
  e.buffer().cursor_col = 5;  // after the family
  const Screen s = draw(e.app, 20, 4);
  EXPECT_EQ(s.text(3, 1, 9), family + "x\U0001F469 ab ");
  EXPECT_EQ(s.cursor, (term::Position{5, 1}));
}

// A terminal keeps drawing frames over the last one (and takes unchanged rows
// from it); each must show exactly what a first frame of the same state shows.
TEST(EditorView, FramesDrawnInTurnMatchAFreshDraw) {
  TempDir dir;
  std::string text = "int a;\nchar *s = \"x\";\n";
  // Each row mixes a combining mark, a tab and a wide character, the cases where bytes, characters
  // and cells differ.
  for (int i = 0; i < 40; ++i) text += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";  // n\u0301o\t日\n";
  const auto file = dir.write("f.c", text);
  for (int i = 0; i < 20; ++i) dir.write("sub/n" + std::to_string(i) + ".txt", "x");
  const auto plain = dir.write("plain.c", "int b;\n");
  app::App a(dir.path().string());
  a.open_file(file);
  // The backend reads this by reference, so the resize step only has to assign a new size for the
  // terminal to report it.
  term::Size size{60, 16};
  // The output bytes are thrown away; the comparison uses the terminal's own screen grid.
  auto t = term::Terminal::with_backend({[](std::string_view) -> term::Result<void> { return {}; },
                                         [&]() -> term::Result<term::Size> { return size; }});
  ASSERT_TRUE(t);
  // Kept across all the steps, so an entry left stale by an edit would show up as a difference
  // from the fresh draw.
  ui::HighlightCache cache;
  const auto press = [&](app::KeyCode code, bool ctrl = false) {
    app::KeyPress k{code, {}};
    k.mods.ctrl = ctrl;
    app::handle_key(a, k);
  };
  const auto type = [&](std::string_view s) {
    for (char32_t c : text::scalars(s)) press(app::KeyCode::character(c));
  };
  struct Step {
    std::string what;
    std::function<void()> step;
  };
  // Each step continues from the state the previous ones left, so moving one changes what the
  // later ones test. The steps added below go in at index 7, between the small sideways scroll and
  // the long run of letters.
  std::vector<Step> steps = {
      {"first frame", [] {}},
      {"typing", [&] { type("xy"); }},
      {"a comment opened above later rows", [&] { press(app::Key::Home, true), type("/*"); }},
      {"and closed again", [&] { press(app::Key::Backspace), press(app::Key::Backspace); }},
      {"a new line shifts the rows below", [&] { press(app::Key::Enter); }},
      {"scrolled a page", [&] { press(app::Key::PageDown); }},
      {"scrolled sideways a little", [&] { press(app::Key::End), type(std::string(8, 'w')); }},
      {"past every other line", [&] { type(std::string(40, 'w')); }},
      {"back to the start of the line", [&] { press(app::Key::Home), press(app::Key::Home); }},
      {"find bar over the rows", [&] { press(app::KeyCode::character(U'f'), true), type("int"); }},
      {"find bar closed", [&] { press(app::Key::Escape); }},
      // Rows holding combining marks are drawn afresh; a plain file lets the explorer stay.
      {"a plain file opened", [&] { a.open_file(plain); }},
      {"explorer focused", [&] { press(app::KeyCode::character(U'e'), true); }},
      {"explorer scrolled down", [&] { for (int i = 0; i < 15; ++i) press(app::Key::Down); }},
      {"explorer back at the top", [&] { for (int i = 0; i < 15; ++i) press(app::Key::Up); }},
      {"folder collapsed", [&] { press(app::Key::Enter); }},
      {"another row selected", [&] { press(app::Key::Down); }},
      {"folder expanded", [&] { press(app::Key::Up), press(app::Key::Enter); }},
      {"editor focused again", [&] { press(app::Key::Escape); }},
      {"quick open over the explorer", [&] { press(app::KeyCode::character(U'p'), true); }},
      {"quick open narrowed", [&] { type("n1"); }},
      {"quick open closed", [&] { press(app::Key::Escape); }},
      {"explorer hidden", [&] { press(app::KeyCode::character(U'b'), true); }},
      {"resized", [&] { size = {50, 12}; }},
      {"screen cleared", [&] { ASSERT_TRUE(t->clear()); }},
      {"undone", [&] { press(app::KeyCode::character(U'z'), true); }},
  };
  // A cell at a time past the ends of the other lines.
  for (int i = 0; i < 20; ++i)
    steps.insert(steps.begin() + 7 + i, {"typed while scrolled sideways " + std::to_string(i), [&] { type("w"); }});
  // Steps 2, 5, 8 and so on paint onto a blank grid and the rest paint every cell, so a change of
  // method is tested in both directions.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(s.what);
    s.step();
    // Both ways of painting, in turns: each must leave the next a true screen.
    const auto painting = i % 3 == 2 ? term::Painting::OntoBlank : term::Painting::EveryCell;
    // Must come before the fresh draw: drawing the editor can move the scroll stored in the
    // buffer, and both screens have to show the same position.
    ASSERT_TRUE(t->draw([&](term::Frame& f) { ui::draw(f, a, cache); }, painting));
    const Screen fresh = draw(a, size.width, size.height);
    const term::CellGrid& shown = t->screen();
    for (int y = 0; y < size.height; ++y) {
      // Text is compared before styles, so a shifted row is reported as readable text first.
      // ASSERT ends the test at the first difference, as later frames build on this one.
      ASSERT_EQ(shown.row_text(y), fresh.row(y)) << "row " << y;
      for (int x = 0; x < size.width; ++x) ASSERT_EQ(shown.style(x, y), fresh.style(x, y)) << x << "," << y;
    }
  }
}

// A name and a line that hide or reorder text are drawn with a visible
// mark for each such character, in every place that shows them; the bytes
// written to the terminal hold none of them, and the text keeps them all.
TEST(EditorView, DirectionAndInvisibleMarksNeverReachTheTerminal) {
  const std::string name = "ab\u202Etxt.exe";
  const std::string line = "x = \"\u2067abc\u2069\" // \u200Bok\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2068 a\u200Dz \U0001F468\u200D\U0001F469";
  TempDir dir;
  const auto file = dir.write(name, line + "\n");
  app::App a(dir.path().string());
  a.open_file(file);
  a.tabs[0].cursor_col = 10;  // after the isolate that closes "abc"
  std::string written;
  auto t = term::Terminal::with_backend({[&](std::string_view bytes) -> term::Result<void> {
                                           written += bytes;
                                           return {};
                                         },
                                         []() -> term::Result<term::Size> { return term::Size{80, 8}; }});
  ASSERT_TRUE(t);
  ui::HighlightCache cache;
  ASSERT_TRUE(t->draw([&](term::Frame& f) { ui::draw(f, a, cache); }));
  for (char32_t mark : {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u2066', U'\u2067', U'\u2068',
                        U'\u2069', U'\u200B', U'\u200E', U'\u200F'})
    EXPECT_EQ(written.find(text::to_utf8(mark)), std::string::npos) << std::hex << static_cast<unsigned>(mark);
  // The joiner stays where it joins emoji; between letters tmux would join
  // the next character written anywhere to the cell before it.
  EXPECT_NE(written.find("\U0001F468\u200D\U0001F469"), std::string::npos);
  EXPECT_EQ(written.find("a\u200D"), std::string::npos);

  const Screen s = draw(a, 80, 8);
  EXPECT_EQ(s.text(0, 0, 12), " ab\uFFFDtxt.exe ");  // tab bar
  EXPECT_EQ(s.text(0, 2, 12), "· ab\uFFFDtxt.exe");  // explorer
  std::string marks;
  for (int i = 0; i < 8; ++i) marks += "\uFFFD";
  const std::string shown = "1 x = \"\uFFFDabc\uFFFD\" // \uFFFDok" + marks + " az \U0001F468\u200D\U0001F469";
  EXPECT_NE(s.row(1).find(shown), std::string::npos) << s.row(1);
  const std::string sep(1, static_cast<char>(std::filesystem::path::preferred_separator));
  EXPECT_NE(s.row(7).find(sep + "proj" + sep + "ab\uFFFDtxt.exe   —   ab\uFFFDtxt.exe"), std::string::npos)
      << s.row(7);  // status bar
  // The cursor stands after the second mark: one cell per mark.
  ASSERT_TRUE(s.cursor);
  EXPECT_EQ(s.cursor->x, 28 + 3 + 10);
  // Nothing of the text changed.
  EXPECT_EQ(a.tabs[0].line(0), line);
}

}  // namespace

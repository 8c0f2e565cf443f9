/*
 * Draws text, blocks and lists into small in-memory grids and reads back symbols, row text and
 * styles, so no terminal is involved. A wide character occupies a first cell that holds its symbol
 * and a continuation cell whose symbol is empty, and many checks here guard that pair against
 * being split. Within a test the steps share one grid, so later expectations depend on what
 * earlier draws left behind. The layout test at the end works on plain sizes and rectangles
 * instead.
 */
#include "term/widgets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/grid.hpp"
#include "term/layout.hpp"

namespace term {
namespace {

const Color RED = Color::rgb(200, 0, 0);
const Color BLUE = Color::rgb(0, 0, 200);

TEST(TermCellGrid, WideAndZeroWidthCharactersAndCutting) {
  struct Case {
    const char* name;
    std::string text;
    int width;                       // of the area drawn into, from column 0
    std::vector<std::string> cells;  // symbol of each of the first 6 cells; "" = continuation
    // Cells advanced, not characters: "a中b" gives 1 + 2 + 1 = 4, while "abc中" in four columns
    // gives 3, because the wide character would need columns 3 and 4 and the area ends after 3.
    int drawn;
  };
  const std::vector<Case> cases = {
      {"ascii cut at the edge", "abcdefgh", 4, {"a", "b", "c", "d", " ", " "}, 4},
      {"wide takes two cells", "a中b", 6, {"a", "中", "", "b", " ", " "}, 4},
      {"wide that does not fit is not drawn", "abc中", 4, {"a", "b", "c", " ", " ", " "}, 3},
      {"combining mark joins the cell before", "e\u0301x", 6, {"e\u0301", "x", " ", " ", " ", " "}, 2},
      {"mark on a wide character", "中\u0301", 6, {"中\u0301", "", " ", " ", " ", " "}, 2},
      {"leading mark has nothing to join", "\u0301a", 6, {"a", " ", " ", " ", " ", " "}, 1},
      {"controls never reach the screen", "a\x1b[2J\tc", 6, {"a", "\uFFFD", "[", "2", "J", "\uFFFD"}, 6},
      {"broken utf8 shows a replacement", "a\xff", 6, {"a", "\uFFFD", " ", " ", " ", " "}, 2},
      {"joiner between letters is not drawn", "a\u200Db\u200D", 6, {"a", "b", " ", " ", " ", " "}, 2},
      {"joiner joins emoji in the first one's cells", "\U0001F468\u200D\U0001F469x", 6,
       {"\U0001F468\u200D\U0001F469", "", "x", " ", " ", " "}, 3},
      {"emoji a terminal would wrap unjoined stay apart", "abc\U0001F468\u200D\U0001F469", 6,
       {"a", "b", "c", "\U0001F468", "", " "}, 5},
  };
  for (const Case& c : cases) {
    // The grid stays six cells wide even when the area is narrower, so text spilling past c.width
    // would show up in the cells that must still be blank.
    CellGrid g(6, 1);
    const int drawn = draw_text_line(g, {0, 0, c.width, 1}, c.text, {});
    EXPECT_EQ(drawn, c.drawn) << c.name;
    for (int x = 0; x < 6; ++x) EXPECT_EQ(g.symbol(x, 0), c.cells[static_cast<std::size_t>(x)]) << c.name << " cell " << x;
  }
}

// A cell full of joined emoji takes the next joiner and emoji both or
// neither: one ending in a joiner would have tmux join whatever comes next.
TEST(TermCellGrid, AFullCellNeverEndsInAJoiner) {
  // Thirty columns could hold all five emoji side by side (10 cells) plus the x, so the grid's
  // edge cannot be what stops the fifth one.
  CellGrid g(30, 1);
  const std::string family = "\U0001F468\uFE0F\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
  draw_text_line(g, g.area(), family + "\u200D\U0001F468x", {});
  EXPECT_EQ(g.symbol(0, 0), family);
  // The x follows directly in column 2: the refused emoji does not get cells of its own either.
  EXPECT_EQ(g.symbol(2, 0), "x");
  EXPECT_EQ(g.spread(0, 0), 8);
}

// A span boundary does not end a character. The mark opens the second span but joins the b in
// column 1, which keeps the first span's colour, and the returned 3 counts cells over both spans
// with the mark adding none.
TEST(TermCellGrid, ZeroWidthCharacterJoinsTheLastCellOfThePreviousSpan) {
  CellGrid g(6, 1);
  const Span spans[] = {{"ab", Style{}.with_fg(RED)}, {"\u0301c", Style{}.with_fg(BLUE)}};
  EXPECT_EQ(draw_text_line(g, {0, 0, 6, 1}, spans), 3);
  EXPECT_EQ(g.row_text(0), "ab\u0301c   ");
  EXPECT_EQ(g.style(1, 0).fg, RED);
  EXPECT_EQ(g.style(2, 0).fg, BLUE);
}

// After the first draw 中 holds columns 0-1, 文 2-3 and x 4. Writing column 1 orphans the left half
// of 中 and writing column 2 orphans the right half of 文, so columns 0 and 3 must turn into
// ordinary blanks while x stays put.
TEST(TermCellGrid, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  CellGrid g(6, 1);
  draw_text_line(g, g.area(), "中文x", {});
  draw_text_line(g, {1, 0, 1, 1}, "a", {});  // over the right half of 中
  draw_text_line(g, {2, 0, 1, 1}, "b", {});  // over the left half of 文
  EXPECT_EQ(g.row_text(0), " ab x ");
  EXPECT_FALSE(g.cell(0, 0).is_continuation());
  EXPECT_FALSE(g.cell(3, 0).is_continuation());

  // Puts 中 back over columns 0-1. Blanking columns 1-3 must then also clear column 0, which lies
  // outside the given area, or half a character would remain.
  draw_text_line(g, g.area(), "中", {});
  blank(g, {1, 0, 3, 1});  // starts on a continuation
  EXPECT_EQ(g.row_text(0), "    x ");
}

TEST(TermRowWriter, WritesARangeLeftToRightAndCutsWideCharactersAtItsEdges) {
  CellGrid g(8, 2);
  draw_text_line(g, g.area(), "中文字x", {});  // 中 at 0, 文 at 2, 字 at 4, x at 6
  // The last argument is the column after the range, so this writer owns columns 1 to 4: a and b
  // take 1 and 2, 中 takes 3 and 4, and z finds no room.
  RowWriter w(g, 0, 1, 5);                   // from the right half of 中 to the left half of 字
  const RowWriter::Pen red = RowWriter::pen(Style{}.with_fg(RED));
  // The return value tells the caller how many characters were taken, so it can handle the one
  // that stopped the run and go on from there.
  EXPECT_EQ(w.put_ascii("ab\tc", red), 2u);  // stops at the control character
  EXPECT_TRUE(w.put(U'中', 2, red));
  // A mark takes no cell; it is added to the character just written, even though that one already
  // reaches the end of the range.
  w.attach(U'\u0301');
  EXPECT_FALSE(w.put(U'z', 1, red));  // the range is full
  EXPECT_EQ(g.row_text(0), " ab中\u0301 x ");
  EXPECT_EQ(g.style(1, 0).fg, RED);
  // The x in column 6 is beyond the range and keeps its symbol and default style.
  EXPECT_EQ(g.style(6, 0), Style{});
  // Column 5 was the right half of 字. Its left half in column 4 was overwritten, so it has to
  // become a plain blank although the writer never owned it.
  EXPECT_FALSE(g.cell(5, 0).is_continuation());

  RowWriter rest(g, 1, 2, 6);
  EXPECT_TRUE(rest.put(U'中', 2, Style{}));
  EXPECT_TRUE(rest.put(U'文', 2, Style{}));
  EXPECT_FALSE(rest.put(U'字', 2, Style{}));  // needs two cells, one is past the range
  rest.fill_rest(Style{}.with_bg(BLUE));     // nothing left to fill
  EXPECT_EQ(g.row_text(1), "  中文  ");
  RowWriter outside(g, 2, 0, 8);  // rows outside the grid take nothing
  EXPECT_FALSE(outside.put(U'a', 1, Style{}));
}

TEST(TermRowWriter, FillsWhatIsLeftOfTheRange) {
  CellGrid g(6, 1);
  draw_text_line(g, g.area(), "abcdef", {});
  RowWriter w(g, 0, 1, 4);
  EXPECT_TRUE(w.put(U'x', 1, Style{}));
  // Filling starts where the writer stands: x went to column 1, so only columns 2 and 3 lose their
  // old letters and take the background.
  w.fill_rest(Style{}.with_bg(BLUE));
  EXPECT_EQ(g.row_text(0), "ax  ef");
  EXPECT_EQ(g.style(2, 0).bg, BLUE);
  EXPECT_EQ(g.style(3, 0).bg, BLUE);
  EXPECT_EQ(g.style(4, 0), Style{});
}

// A style sets only the attributes it names and leaves the others in the cell as they were.
// Blanking is the exception, since it resets the style along with the symbol.
TEST(TermCellGrid, StylesDrawAsPatches) {
  CellGrid g(3, 1);
  fill(g, g.area(), Style{}.with_bg(BLUE));
  draw_text_line(g, g.area(), "ab", Style{}.with_fg(RED).with_bold());
  EXPECT_EQ(g.style(0, 0), (Style{}.with_fg(RED).with_bg(BLUE).with_bold()));  // unset bg kept the fill
  EXPECT_EQ(g.style(2, 0), (Style{}.with_bg(BLUE)));

  // Painting changes the style alone: the letter stays, the background is replaced, and the red
  // foreground and bold from the earlier draw survive beside the new underline.
  paint(g, {0, 0, 1, 1}, Style{}.with_bg(Color::white()).with_underlined());
  EXPECT_EQ(g.symbol(0, 0), "a");
  EXPECT_EQ(g.style(0, 0), (Style{}.with_fg(RED).with_bg(Color::white()).with_bold().with_underlined()));

  blank(g, g.area());
  for (int x = 0; x < 3; ++x) EXPECT_EQ(g.style(x, 0), Style{});
  EXPECT_EQ(g.row_text(0), "   ");
}

// Areas may start at negative coordinates, reach past the grid or be empty, and callers need not
// clip them first. The block spans columns 1-10 and rows -1 to 8, so its top, title, right side
// and bottom all fall outside.
TEST(TermWidgets, DrawingIsClippedToTheGrid) {
  CellGrid g(4, 2);
  fill(g, {-2, -2, 100, 100}, Style{}.with_bg(RED));
  draw_text_line(g, {2, 1, 100, 1}, "abcdef", {});
  draw_text_line(g, {0, 5, 4, 1}, "zz", {});
  draw_block(g, {1, -1, 10, 10}, Block{Borders::All, {}, "T", {}});  // only its left side shows
  draw_text_line(g, {0, 0, 0, 1}, "q", {});
  EXPECT_EQ(g.row_text(0), " │  ");
  EXPECT_EQ(g.row_text(1), " │ab");
  EXPECT_EQ(g.style(3, 0).bg, RED);
}

TEST(TermWidgets, BlockBordersAndTitles) {
  struct Case {
    const char* name;
    Borders borders;
    std::string title;
    // The area left for content. A title claims the first row even without a top border, which is
    // why the right-side-only case starts its inner area at row 1.
    Rect inner;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"full frame, title from the second cell", Borders::All, " Quick Open ", {1, 1, 14, 1},
       {"┌ Quick Open ──┐", "│              │", "└──────────────┘"}},
      {"title cut before the right corner", Borders::All, " A much longer title ", {1, 1, 14, 1},
       {"┌ A much longer┐", "│              │", "└──────────────┘"}},
      {"right side only: title on the first row", Borders::Right, " SRC ", {0, 1, 15, 2},
       {" SRC           │", "               │", "               │"}},
      {"top and left", Borders::Top | Borders::Left, "", {1, 1, 15, 2},
       {"┌───────────────", "│               ", "│               "}},
  };
  for (const Case& c : cases) {
    CellGrid g(16, 3);
    const Rect inner = draw_block(g, g.area(), Block{c.borders, {}, c.title, {}});
    EXPECT_EQ(inner, c.inner) << c.name;
    for (int y = 0; y < 3; ++y) EXPECT_EQ(g.row_text(y), c.rows[static_cast<std::size_t>(y)]) << c.name;
  }
}

TEST(TermWidgets, BlockStyles) {
  CellGrid g(8, 3);
  const Style border = Style{}.with_fg(BLUE);
  draw_block(g, g.area(), Block{Borders::All, border, "ab", Style{}.with_fg(RED)});
  EXPECT_EQ(g.style(0, 0), border);
  EXPECT_EQ(g.style(1, 0).fg, RED);
  // The title covers columns 1 and 2, so column 3 is the first cell where the border's own style
  // must resume.
  EXPECT_EQ(g.style(3, 0), border);
  EXPECT_EQ(g.style(4, 1), Style{});  // the inside is left alone
}

// The offset is first limited to the last item and then moved just enough to show the selection.
// Below the view it becomes selection - height + 1, as in 14 - 10 + 1 = 5; above the view it
// becomes the selection itself. A selection past the end counts as the last item: 99 of 6 items
// means item 5, giving 5 - 3 + 1 = 3.
TEST(TermWidgets, ListScrollsOnlyAsFarAsTheSelectionNeeds) {
  struct Case {
    const char* name;
    std::size_t items;
    int height;
    std::size_t offset;
    std::optional<std::size_t> selected;
    std::size_t new_offset;
  };
  const std::vector<Case> cases = {
      {"selection visible: offset kept", 20, 5, 3, 5, 3},
      {"selection below: it lands on the bottom row", 20, 5, 3, 8, 4},
      {"selection far below", 50, 10, 0, 14, 5},
      {"selection above: it lands on the top row", 20, 5, 10, 2, 2},
      {"offset past the end is limited first", 4, 5, 9, 3, 3},
      {"selection past the end shows the last item", 6, 3, 0, 99, 3},
      {"no selection keeps the offset", 20, 5, 7, std::nullopt, 7},
      {"no items", 0, 5, 7, 2, 0},
  };
  for (const Case& c : cases) {
    std::vector<Line> items;
    for (std::size_t i = 0; i < c.items; ++i) items.push_back({{std::to_string(i), {}}});
    CellGrid g(4, c.height);
    ListState state{c.selected, c.offset};
    // The state is both input and output: drawing writes the adjusted offset back, so the next
    // draw starts from it.
    draw_list(g, g.area(), items, state, Style{}.with_bg(BLUE));
    EXPECT_EQ(state.offset, c.new_offset) << c.name;
    for (int y = 0; y < c.height; ++y) {
      const std::size_t item = c.new_offset + static_cast<std::size_t>(y);
      const std::string expected = item < c.items ? std::to_string(item) : "";
      EXPECT_EQ(g.row_text(y, 0, static_cast<int>(expected.size())), expected) << c.name << " row " << y;
      // The selection is limited just as the list does it. The test for items comes first because
      // c.items - 1 would wrap around on an empty list.
      const bool highlighted = c.selected && c.items > 0 && item == std::min(*c.selected, c.items - 1);
      // Column 3 lies to the right of the numbers, which have at most two digits, so this shows
      // that the highlight spans the whole row and not just the text.
      EXPECT_EQ(g.style(3, y).bg, highlighted ? BLUE : Color()) << c.name << " row " << y;
    }
  }
}

// Parts are served in order, and what remains goes to the minimums. For 11 cells and two minimums
// of 2, the remaining 7 split as 4 and 3, giving 6 and 5. When space runs short even a minimum is
// cut: 15 - 7 leaves 8 for a minimum of 10.
TEST(TermLayout, DistributesLengthsThenSharesTheRestAmongMinimums) {
  struct Case {
    const char* name;
    int total;
    std::vector<Constraint> constraints;
    std::vector<int> sizes;
  };
  const std::vector<Case> cases = {
      {"bars and body", 24, {Length(1), Min(1), Length(1)}, {1, 22, 1}},
      {"explorer and editor", 80, {Length(28), Min(10)}, {28, 52}},
      {"narrow: the minimum still fits", 40, {Length(20), Min(10)}, {20, 20}},
      {"too small: later parts shrink first", 2, {Length(1), Min(1), Length(1)}, {1, 1, 0}},
      {"too narrow for the minimum", 15, {Length(7), Min(10)}, {7, 8}},
      {"two minimums share, odd cell first", 11, {Min(2), Min(2)}, {6, 5}},
      {"no minimum leaves the rest unused", 10, {Length(3), Length(3)}, {3, 3}},
      {"nothing to share", 0, {Length(1), Min(1)}, {0, 0}},
  };
  for (const Case& c : cases) {
    // The caller provides one slot per constraint before the call, and the results are written
    // into those slots.
    std::vector<int> sizes(c.constraints.size());
    distribute(c.total, c.constraints, sizes);
    EXPECT_EQ(sizes, c.sizes) << c.name;
  }
  // The parts are stacked from the area's own origin: rows start at 3, 3 + 1 = 4 and 4 + 22 = 26,
  // while column and width carry over. Splitting the body then starts the right part at column 2 +
  // 28 = 30.
  const auto [top, body, bottom] = split_rows({2, 3, 80, 24}, {Length(1), Min(1), Length(1)});
  EXPECT_EQ(top, (Rect{2, 3, 80, 1}));
  EXPECT_EQ(body, (Rect{2, 4, 80, 22}));
  EXPECT_EQ(bottom, (Rect{2, 26, 80, 1}));
  const auto [left, right] = split_columns(body, {Length(28), Min(10)});
  EXPECT_EQ(left, (Rect{2, 4, 28, 22}));
  EXPECT_EQ(right, (Rect{30, 4, 52, 22}));
}

}  // namespace
}  // namespace term

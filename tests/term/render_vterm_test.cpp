// The renderer's bytes fed into a real terminal emulator (libvterm): after
// every frame the emulator's screen must equal the grid that was drawn.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "term/terminal.hpp"
#include "term/widgets.hpp"
#include "text/utf8.hpp"

namespace term {
namespace {

// Wraps a libvterm terminal and its screen, and tracks whether the cursor is visible. libvterm
// keeps the addresses of callbacks_ and of this object, so an Emulator must stay where it was
// built.
class Emulator {
 public:
  // libvterm takes rows before columns, so width and height swap here, as they do in resize and
  // cell.
  Emulator(int width, int height) : vt_(vterm_new(height, width)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(user)->cursor_visible_ = val->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // The reset follows the callbacks, so that the properties it sets are reported to them.
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int width, int height) { vterm_set_size(vt_, height, width); }
  bool cursor_visible() const { return cursor_visible_; }
  Position cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
    return {p.col, p.row};
  }
  VTermScreenCell cell(int x, int y) const {
    VTermScreenCell c;
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
    return c;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

// Colours as text; streams because GCC 12 misreads chains of string + at -O3.
std::string describe(const VTermColor& c) {
  std::ostringstream s;
  // The default flag is tested first: a default colour still carries a concrete value, which the
  // later branches would print.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) s << "default";
  else if (VTERM_COLOR_IS_INDEXED(&c)) s << "index " << int(c.indexed.idx);
  else s << "rgb " << int(c.rgb.red) << "," << int(c.rgb.green) << "," << int(c.rgb.blue);
  return s.str();
}

// Uses the wording of the overload above for what the terminal should show: unset is its default,
// white is palette entry 15, and BG reads "rgb 43,48,59".
std::string describe(Color c) {
  std::ostringstream s;
  switch (c.kind()) {
    case Color::Kind::Unset: s << "default"; break;
    case Color::Kind::White: s << "index 15"; break;
    case Color::Kind::Rgb: s << "rgb " << int(c.r()) << "," << int(c.g()) << "," << int(c.b()); break;
  }
  return s.str();
}

// Empty when the emulator shows exactly the grid; else the first difference.
std::string difference(const Emulator& emu, const CellGrid& g) {
  for (int y = 0; y < g.height(); ++y) {
    for (int x = 0; x < g.width(); ++x) {
      if (g.cell(x, y).is_continuation()) continue;  // checked as the width of the cell before
      const VTermScreenCell c = emu.cell(x, y);
      std::u32string shown;
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) shown.push_back(c.chars[i]);
      if (shown.empty()) shown.push_back(U' ');  // erased
      // libvterm joins no emoji: a joined cell keeps the first and its joiner.
      std::string symbol = g.symbol(x, y);
      if (const std::size_t joiner = symbol.find("\u200D"); joiner != std::string::npos) symbol.resize(joiner + 3);
      std::u32string want;
      for (char32_t ch : text::scalars(symbol)) want.push_back(ch);
      const bool wide = x + 1 < g.width() && g.cell(x + 1, y).is_continuation();
      const Style s = g.style(x, y);
      std::ostringstream at;
      at << "(" << x << "," << y << ") ";
      if (shown != want) at << "text differs: wanted " << g.symbol(x, y);
      else if ((c.width == 2) != wide) at << "width differs";
      else if ((c.attrs.bold != 0) != s.bold || (c.attrs.italic != 0) != s.italic ||
               (c.attrs.underline != 0) != s.underlined)
        at << "attributes differ";
      else if (describe(c.fg) != describe(s.fg)) at << "fg " << describe(c.fg) << " != " << describe(s.fg);
      else if (describe(c.bg) != describe(s.bg)) at << "bg " << describe(c.bg) << " != " << describe(s.bg);
      else continue;
      return at.str();
    }
  }
  return {};
}

// Joins a Terminal to an Emulator in memory. The backend's lambdas hold this object's address, so
// it must not be copied or moved, and size, emu and last_write must be declared before terminal,
// so that they exist whenever its backend is called.
struct Harness {
  Size size;
  Emulator emu;
  std::string last_write;
  Terminal terminal;

  Harness(int w, int h)
      : size{w, h}, emu(w, h), terminal(*Terminal::with_backend({
                                   [this](std::string_view bytes) -> Result<void> {
                                     last_write.assign(bytes);
                                     emu.feed(bytes);
                                     return {};
                                   },
                                   [this]() -> Result<Size> { return size; },
                               })) {}

  // Draws and returns the bytes written (empty when nothing was written).
  std::string draw(const std::function<void(Frame&)>& paint, Painting painting = Painting::OntoBlank) {
    // Cleared first, or a frame that writes nothing would return the bytes of the one before.
    last_write.clear();
    EXPECT_TRUE(terminal.draw(paint, painting).has_value());
    return last_write;
  }
};

const Color BG = Color::rgb(43, 48, 59);
const Color FG = Color::rgb(192, 197, 206);

void editor_like(Frame& f) {
  CellGrid& g = f.grid();
  fill(g, g.area(), Style{}.with_bg(BG));
  draw_text_line(g, {0, 0, g.width(), 1}, " tessary ", Style{}.with_fg(Color::rgb(110, 120, 140)).with_bg(Color::rgb(35, 40, 50)));
  draw_block(g, {0, 1, 12, g.height() - 2}, Block{Borders::Right, Style{}.with_fg(Color::rgb(50, 56, 70)), " SRC ",
                                                   Style{}.with_fg(Color::white())});
  const Line line = {{"fn ", Style{}.with_fg(Color::rgb(180, 142, 173)).with_bold()},
                     {"main", Style{}.with_fg(Color::rgb(143, 161, 179)).with_italic()},
                     {"() 中文 é\u0301", Style{}.with_fg(FG).with_underlined()}};
  draw_text_line(g, {12, 2, g.width() - 12, 1}, line);
  blank(g, {14, 4, 10, 2});
  draw_text_line(g, {14, 4, 10, 1}, "› ab", Style{}.with_fg(Color::rgb(230, 235, 245)).with_bg(Color::white()));
  // The text "› ab" fills columns 14 to 17, so the cursor sits just after it.
  f.set_cursor({18, 4});
}

TEST(TermRenderVterm, ColoursAttributesWideCharactersAndCursor) {
  Harness h(40, 8);
  const std::string bytes = h.draw(editor_like);
  EXPECT_TRUE(bytes.starts_with(BEGIN_SYNC));
  EXPECT_TRUE(bytes.ends_with(END_SYNC));
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
  EXPECT_TRUE(h.emu.cursor_visible());
  EXPECT_EQ(h.emu.cursor(), (Position{18, 4}));

  // The same frame again writes nothing at all.
  EXPECT_EQ(h.draw(editor_like), "");
}

TEST(TermRenderVterm, OneChangedCellCostsAFewBytes) {
  Harness h(80, 24);
  // c is captured by value because the painter runs after this call has returned.
  auto frame = [](char c) {
    return [c](Frame& f) {
      fill(f.grid(), f.area(), Style{}.with_fg(FG).with_bg(BG));
      draw_text_line(f.grid(), {40, 12, 1, 1}, std::string(1, c), Style{}.with_fg(FG));
    };
  };
  h.draw(frame('a'));
  const std::string bytes = h.draw(frame('b'));
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
  // One of 1920 cells has changed, so the limit leaves room for a cursor move, a style and the
  // character, but not for an 80-column row.
  EXPECT_LE(bytes.size(), 40u) << bytes;
  EXPECT_NE(bytes.find('b'), std::string::npos);
  EXPECT_FALSE(h.emu.cursor_visible());

  // A new colour at a fresh position still fits: a single cell needs no
  // synchronized-output marks, while two cells keep them.
  const std::string recoloured = h.draw([](Frame& f) {
    fill(f.grid(), f.area(), Style{}.with_fg(FG).with_bg(BG));
    draw_text_line(f.grid(), {40, 12, 1, 1}, "b", Style{}.with_fg(FG));
    draw_text_line(f.grid(), {71, 20, 1, 1}, "z", Style{}.with_fg(Color::rgb(250, 214, 92)));
  });
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
  EXPECT_LE(recoloured.size(), 40u) << recoloured;
  EXPECT_FALSE(recoloured.starts_with(BEGIN_SYNC));
  // Both cells differ from the last frame, b to c and z to y, so this update has two changed
  // cells.
  const std::string two = h.draw([](Frame& f) {
    fill(f.grid(), f.area(), Style{}.with_fg(FG).with_bg(BG));
    draw_text_line(f.grid(), {40, 12, 1, 1}, "c", Style{}.with_fg(FG));
    draw_text_line(f.grid(), {71, 20, 1, 1}, "y", Style{}.with_fg(Color::rgb(250, 214, 92)));
  });
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
  EXPECT_TRUE(two.starts_with(BEGIN_SYNC));
  EXPECT_TRUE(two.ends_with(END_SYNC));
}

TEST(TermRenderVterm, ResizeAndClearRepaintEverything) {
  Harness h(30, 6);
  h.draw(editor_like);
  // The backend reports h.size, and the emulator must get the same size before the draw, or the
  // two would disagree on where rows end.
  h.size = {36, 9};
  h.emu.resize(36, 9);
  const std::string bytes = h.draw(editor_like);
  EXPECT_EQ(h.terminal.screen().width(), 36);
  EXPECT_NE(bytes.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");

  // After clear() the next frame paints every cell, even unchanged ones.
  ASSERT_TRUE(h.terminal.clear().has_value());
  EXPECT_NE(h.draw(editor_like), "");
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
}

// A text view scrolled sideways: each row's cells move left up to the
// screen's edge, which the terminal can do itself, crossing wide characters
// and colour changes on the way.
TEST(TermRenderVterm, RowsScrolledSidewaysStayInStepAndCostLittle) {
  Harness h(60, 6);
  const std::u32string text =
      U"int main(void) { return 中文 + f(x, \"str\"); } /* a comment é */ and more text to fill the row, and more";
  // Builds a painter for one scroll position; offset is copied since the painter outlives this
  // call.
  auto view = [&](std::size_t offset) {
    return [&, offset](Frame& f) {
      CellGrid& g = f.grid();
      fill(g, g.area(), Style{}.with_bg(BG));
      for (int y = 0; y < 6; ++y) {
        draw_text_line(g, {0, y, 4, 1}, std::to_string(y + 1) + "  ", Style{}.with_fg(Color::rgb(90, 100, 120)));
        // Colours belong to the text, in stretches of 7 characters, as a
        // highlighter's would.
        Line line;
        // Row y starts y characters further on, so the rows meet wide characters and colour
        // borders at different offsets.
        for (std::size_t i = offset + static_cast<std::size_t>(y); i < text.size(); ++i) {
          // A span starts at the row's first character and at each multiple of 7. From offset 2,
          // row 0 has characters 2 to 6 in one style, as 2 / 7 is 0, and 7 to 13 in the other.
          if (line.empty() || i % 7 == 0)
            line.push_back({"", i / 7 % 2 ? Style{}.with_fg(FG) : Style{}.with_fg(Color::rgb(180, 142, 173)).with_bold()});
          text::append_utf8(line.back().text, text[i]);
        }
        draw_text_line(g, {4, y, 56, 1}, line);
      }
    };
  };
  h.draw(view(0));
  // Clearing makes the next draw a full repaint, whose size is the yardstick for the scrolled
  // frame below.
  ASSERT_TRUE(h.terminal.clear().has_value());
  const std::size_t full = h.draw(view(1)).size();
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
  // Single steps mix with jumps, and the last step goes back by one. The wide characters sit at 24
  // and 25, so row 0 loses them at its left edge between offsets 24 and 26.
  for (std::size_t offset : {2u, 3u, 6u, 7u, 8u, 20u, 21u, 22u, 23u, 24u, 25u, 26u, 30u, 29u}) {
    const std::string bytes = h.draw(view(offset));
    ASSERT_EQ(difference(h.emu, h.terminal.screen()), "") << "offset " << offset;
    // From 1 to 2 each row moves by one character, which must cost under a third of the full
    // repaint.
    if (offset == 2) {
      EXPECT_LT(bytes.size() * 3, full) << bytes;
    }
  }
}

// Numbers below n from a fixed seed, the same on every run.
struct Random {
  std::uint32_t seed;
  std::uint32_t operator()(std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat in short cycles, so the lowest 8 are dropped; n must
    // not be 0.
    return (seed >> 8) % n;
  }
};

// Emoji joined by U+200D are sent whole, for terminals that join them; on
// one that does not (libvterm) the cells they spread over are written again
// and never pass the row's end. A joiner between letters is not sent.
TEST(TermRenderVterm, JoinedEmojiStayInStepOnATerminalThatDoesNotJoinThem) {
  Harness h(12, 3);
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  auto frame = [&](Color joined) {
    return [&, joined](Frame& f) {
      const Span spans[] = {{family, Style{}.with_fg(joined)}, {"xyz", Style{}.with_fg(FG)}};
      draw_text_line(f.grid(), {0, 0, 12, 1}, spans);
      draw_text_line(f.grid(), {0, 1, 12, 1}, "a\u200Db\u2502", Style{}.with_fg(FG));
      draw_text_line(f.grid(), {0, 2, 12, 1}, "abcdefghi" + family, Style{}.with_fg(FG));
    };
  };
  const std::string first = h.draw(frame(FG));
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
  EXPECT_NE(first.find(family), std::string::npos);
  EXPECT_EQ(first.find("a\u200D"), std::string::npos);
  EXPECT_EQ(h.terminal.screen().row_text(0, 0, 5), family + "xyz");
  // Only the joined cell changes.
  h.draw(frame(Color::rgb(250, 214, 92)));
  EXPECT_EQ(difference(h.emu, h.terminal.screen()), "");
}

// Many frames of overlapping text, wide characters, marks, blanks and
// styles: the pen and cursor the renderer remembers between frames must
// never drift from the emulator's.
TEST(TermRenderVterm, RandomFramesStayInStep) {
  Harness h(24, 8);
  Random next{12345};
  const std::vector<std::string> words = {"a", "bc", "中", "文字", "e\u0301", "│─┐", "xyz ", "😀", "\u0301", "tab"};
  const std::vector<Color> colors = {Color(), Color::white(), FG, BG, Color::rgb(250, 214, 92)};
  for (int frame = 0; frame < 200; ++frame) {
    const Random at_frame = next;
    h.draw([&](Frame& f) {
      // Starts each run of the painter from the saved state, so a second run within one draw would
      // paint the same frame.
      next = at_frame;
      CellGrid& g = f.grid();
      if (next(2) == 0) fill(g, g.area(), Style{}.with_bg(colors[next(5)]));
      const int pieces = static_cast<int>(next(12));
      for (int i = 0; i < pieces; ++i) {
        // x can reach 23 and the width 24, so pieces may run past the right edge and have to be
        // clipped.
        const Rect r{static_cast<int>(next(24)), static_cast<int>(next(8)), static_cast<int>(next(24)) + 1, 1};
        const Style s{colors[next(5)], colors[next(5)], next(3) == 0, next(3) == 0, next(3) == 0};
        switch (next(4)) {
          case 0: blank(g, {r.x, r.y, r.width, 1 + static_cast<int>(next(3))}); break;
          case 1: paint(g, r, s); break;
          default: draw_text_line(g, r, words[next(static_cast<std::uint32_t>(words.size()))] + words[next(3)], s);
        }
      }
      // With x up to 29 and y up to 9, this also tries cursors outside the 24 by 8 grid.
      if (next(2) == 0) f.set_cursor({static_cast<int>(next(30)), static_cast<int>(next(10))});
    });
    ASSERT_EQ(difference(h.emu, h.terminal.screen()), "") << "frame " << frame;
  }
}

// A painter of every cell that takes keyed segments from the screen: the
// terminal and the screen it is told of both show what drawing the same rows
// afresh shows, across reuse, new rows, combining marks, clears and a resize.
TEST(TermRenderVterm, EveryCellPaintingStaysInStep) {
  Harness h(24, 8);
  Random next{777};
  const std::vector<std::string> segment_text = {"int a;", "中文 x", "", "n\u0301o", "a\tb"};
  const std::vector<Color> colors = {Color(), Color::white(), FG, BG, Color::rgb(250, 214, 92)};
  // The segment covers columns 4 to 17, so it still fits when the grid narrows to 22.
  constexpr int SEG_X = 4, SEG_W = 14;
  // Row y drawn from its segment key and the colour around the segment.
  const auto draw_row = [&](CellGrid& g, int y, std::uint32_t key, std::uint32_t around, Frame* f) {
    // With a frame, each stretch is started blank before it is drawn; a null f means a newly made
    // grid, where this is not needed.
    if (f) f->start_blank({0, y, SEG_X, 1}), f->start_blank({SEG_X + SEG_W, y, g.width() - SEG_X - SEG_W, 1});
    fill(g, {0, y, SEG_X, 1}, Style{}.with_bg(colors[around]));
    fill(g, {SEG_X + SEG_W, y, g.width() - SEG_X - SEG_W, 1}, Style{}.with_bg(colors[around]));
    draw_text_line(g, {0, y, SEG_X, 1}, std::to_string(around), Style{}.with_fg(FG).with_bg(colors[around]));
    // On success the segment is not drawn, so the key has to settle its whole look: text,
    // background and foreground all come from key, and the surrounding colour must stay out of it.
    if (f && f->reuse(y, SEG_X, SEG_W, key)) return;
    if (f) f->start_blank({SEG_X, y, SEG_W, 1});
    fill(g, {SEG_X, y, SEG_W, 1}, Style{}.with_bg(colors[key % 5]));
    // Key 1 writes "中文 x" in FG on white; key 2 has empty text and leaves just the filled
    // background.
    draw_text_line(g, {SEG_X, y, SEG_W, 1}, segment_text[key % 5], Style{}.with_fg(colors[(key + 1) % 5]).with_bg(colors[key % 5]));
  };
  std::vector<std::uint32_t> keys(8, 0), around(8, 0);
  for (int frame = 0; frame < 300; ++frame) {
    if (next(40) == 0) {
      ASSERT_TRUE(h.terminal.clear());
    }
    if (next(60) == 0) {
      h.size = {h.size.width == 24 ? 22 : 24, 8};
      h.emu.resize(h.size.width, 8);
    }
    for (int y = 0; y < 8; ++y) {
      // About three rows in four keep their key from one frame to the next, which gives reuse
      // something to find.
      if (next(4) == 0) keys[static_cast<std::size_t>(y)] = next(5);
      if (next(6) == 0) around[static_cast<std::size_t>(y)] = next(5);
    }
    // About one frame in five uses the other painting, so switching between the two is tested as
    // well.
    const auto painting = next(5) == 0 ? Painting::OntoBlank : Painting::EveryCell;
    h.draw([&](Frame& f) {
      for (int y = 0; y < 8; ++y) draw_row(f.grid(), y, keys[static_cast<std::size_t>(y)], around[static_cast<std::size_t>(y)], &f);
    }, painting);
    CellGrid expected(h.size.width, 8);
    // No frame is passed, so nothing is reused and this grid holds what the rows ought to look
    // like.
    for (int y = 0; y < 8; ++y) draw_row(expected, y, keys[static_cast<std::size_t>(y)], around[static_cast<std::size_t>(y)], nullptr);
    const CellGrid& shown = h.terminal.screen();
    for (int y = 0; y < 8; ++y) {
      // A stale segment shows here, as the screen differing from the fresh grid; wrong bytes show
      // in the check after the loop, as the emulator differing from the screen.
      ASSERT_EQ(shown.row_text(y), expected.row_text(y)) << "frame " << frame << " row " << y;
      for (int x = 0; x < h.size.width; ++x) ASSERT_EQ(shown.style(x, y), expected.style(x, y)) << "frame " << frame;
    }
    ASSERT_EQ(difference(h.emu, shown), "") << "frame " << frame;
  }
}

}  // namespace
}  // namespace term

#include <random>
#include <string>
#include <vector>

#include "../../support/temp_dir.hpp"
#include "../imgui_fixture.hpp"
#include "gui/views/clipboard.hpp"
#include "gui/views/code_view.hpp"
#include "highlight/highlighter.hpp"
#include "imgui_internal.h"

namespace gui::testing {
namespace {

class CodeViewTest : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    app.emplace(dir.path());
    app->documents.clear();
    trace_code_view(&trace);
  }
  void TearDown() override {
    trace_code_view(nullptr);
    ImGuiFixture::TearDown();
  }

  Document& open(std::string text, std::string ext = "cpp") {
    Document& d = app->documents.emplace_back();
    d.id = app->documents.size();
    d.path = dir / std::string("f").append(std::to_string(d.id)).append(".").append(ext);
    d.text = std::move(text);
    d.mark_saved();
    d.extension_lower = std::move(ext);
    app->active = app->documents.size() - 1;
    return d;
  }
  Document& doc() { return app->documents[app->active]; }

  // One frame of the central area; `before` runs where the shell takes its keys.
  template <typename Before>
  void show(Before&& before) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(800, 600));
      ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
      ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
      before();
      code_view(*app, fonts);
      ImGui::End();
      ImGui::PopStyleVar();
    });
  }
  void show() {
    show([] {});
  }
  // Input queued in one burst is spread over frames; these are enough for it.
  void settle() {
    for (int i = 0; i < 3; ++i) show();
  }
  void key_press(ImGuiKey k, ImGuiKeyChord mods = 0) {
    press(k, mods);
    settle();
  }
  void typed(const char* utf8) {
    type(utf8);
    settle();
  }
  std::pair<std::size_t, std::size_t> caret() const { return {app->cursor_line, app->cursor_column}; }

  test_support::TempDir dir;
  std::optional<DesktopApp> app;
  ViewTrace trace;  // what the last frame drew
};

TEST_F(CodeViewTest, TypingEditingKeysAndCaretPosition) {
  open("ab\ncd");
  show();
  EXPECT_EQ(caret(), std::make_pair(1uz, 1uz));
  typed("x\xC3\xA9");
  EXPECT_EQ(doc().text, "x\xC3\xA9" "ab\ncd");
  EXPECT_EQ(caret(), std::make_pair(1uz, 3uz));
  key_press(ImGuiKey_DownArrow);
  key_press(ImGuiKey_End);
  EXPECT_EQ(caret(), std::make_pair(2uz, 3uz));
  key_press(ImGuiKey_Enter);
  typed("z");
  key_press(ImGuiKey_LeftArrow, ImGuiMod_Shift);
  key_press(ImGuiKey_Backspace);
  key_press(ImGuiKey_Backspace);
  EXPECT_EQ(doc().text, "x\xC3\xA9" "ab\ncd");
  key_press(ImGuiKey_Home, ImGuiMod_Ctrl);
  key_press(ImGuiKey_Delete);
  EXPECT_EQ(doc().text, "\xC3\xA9" "ab\ncd");
  // Tab is left to focus handling; a tab character typed is not text here.
  key_press(ImGuiKey_Tab);
  typed("\t");
  EXPECT_EQ(doc().text, "\xC3\xA9" "ab\ncd");
  for (int i = 0; i < 3; ++i) key_press(ImGuiKey_Z, ImGuiMod_Ctrl);
  EXPECT_EQ(doc().text, "x\xC3\xA9" "ab\ncd\nz");
  key_press(ImGuiKey_Z, ImGuiMod_Ctrl | ImGuiMod_Shift);
  EXPECT_EQ(doc().text, "x\xC3\xA9" "ab\ncd\n");
  EXPECT_TRUE(doc().is_modified());
}

// Characters and keys that arrive in one burst apply in their order.
TEST_F(CodeViewTest, FastInputKeepsItsOrder) {
  open("");
  show();
  type("ab");
  press(ImGuiKey_Backspace);
  type("c");
  press(ImGuiKey_LeftArrow);
  type("d");
  for (int i = 0; i < 4; ++i) settle();
  EXPECT_EQ(doc().text, "adc");
}

// A click outside the field takes the keyboard from it; showing another
// document gives it back.
TEST_F(CodeViewTest, ClickElsewhereTakesTheKeyboard) {
  open("one");
  open("two");
  show();
  mouse_move(950, 650);  // outside the central window
  mouse_button(0, true);
  mouse_button(0, false);
  settle();
  typed("x");
  EXPECT_EQ(doc().text, "two");
  app->active = 0;
  show();
  typed("x");
  EXPECT_EQ(doc().text, "xone");
}

TEST_F(CodeViewTest, ClipboardCutCopyPaste) {
  open("one two");
  show();
  key_press(ImGuiKey_RightArrow, ImGuiMod_Ctrl | ImGuiMod_Shift);
  key_press(ImGuiKey_X, ImGuiMod_Ctrl);
  EXPECT_EQ(doc().text, "two");
  key_press(ImGuiKey_End);
  key_press(ImGuiKey_V, ImGuiMod_Ctrl);
  EXPECT_EQ(doc().text, "twoone ");
  key_press(ImGuiKey_A, ImGuiMod_Ctrl);
  key_press(ImGuiKey_C, ImGuiMod_Ctrl);
  EXPECT_STREQ(ImGui::GetClipboardText(), "twoone ");
}

// Keys the shell took out of the frame never reach the field: neither the
// letter of a Ctrl shortcut nor a key owned while quick open is open.
TEST_F(CodeViewTest, OwnedKeysAreNotSeen) {
  open("a\nb\nc");
  const ImGuiID shell = 0x5E11;
  auto take = [&] {
    for (ImGuiKey k : {ImGuiKey_S, ImGuiKey_B, ImGuiKey_P, ImGuiKey_W, ImGuiKey_Q})
      ImGui::Shortcut(ImGuiMod_Ctrl | k, ImGuiInputFlags_RouteGlobal | ImGuiInputFlags_RouteOverActive, shell);
    ImGui::SetKeyOwner(ImGuiKey_DownArrow, shell);
  };
  show(take);
  for (ImGuiKey k : {ImGuiKey_S, ImGuiKey_B, ImGuiKey_P, ImGuiKey_W, ImGuiKey_Q}) {
    key(ImGuiMod_Ctrl, true);
    key(k, true);
    type("s");  // as a platform might report it
    key(k, false);
    key(ImGuiMod_Ctrl, false);
    for (int i = 0; i < 4; ++i) show(take);
  }
  press(ImGuiKey_DownArrow);
  for (int i = 0; i < 3; ++i) show(take);
  EXPECT_EQ(doc().text, "a\nb\nc");
  EXPECT_EQ(caret(), std::make_pair(1uz, 1uz));
}

TEST_F(CodeViewTest, OnlyVisibleLineNumbersAreDrawn) {
  std::string text;
  for (int i = 0; i < 10'000; ++i) text.append("int v").append(std::to_string(i)).append(" = 0;\n");
  open(text);
  show();
  const ViewTrace& t = trace;
  EXPECT_EQ(t.first_line, 0u);
  EXPECT_GT(t.numbers_drawn, 30u);  // at least the minimum height
  EXPECT_LT(t.numbers_drawn, 50u);
  key_press(ImGuiKey_End, ImGuiMod_Ctrl);
  EXPECT_EQ(caret(), std::make_pair(10'001uz, 1uz));  // the trailing "\n" makes a last, empty line
  EXPECT_EQ(t.last_line, 10'001u);
  EXPECT_LT(t.numbers_drawn, 50u);
  // A page up moves the caret and the view by the same number of lines.
  const std::size_t top = t.first_line;
  key_press(ImGuiKey_PageUp);
  EXPECT_LT(t.first_line, top);
  EXPECT_EQ(10'001 - caret().first, top - t.first_line);
}

// A line wider than the area scrolls it sideways, never wraps, and the
// view follows the caret both ways.
TEST_F(CodeViewTest, LongLineScrollsSideways) {
  open("short\n" + std::string(500, 'x') + "\xC3\xA9\n");
  show();
  EXPECT_EQ(doc().editor.widest_columns, Chars{501});
  EXPECT_EQ(trace.scroll_x, 0.0f);
  key_press(ImGuiKey_DownArrow);
  key_press(ImGuiKey_End);
  EXPECT_EQ(caret(), std::make_pair(2uz, 502uz));
  const float at_end = trace.scroll_x;
  EXPECT_GT(at_end, 500.0f);
  // Past the right edge the view jumps ahead: typing on does not move it
  // (every move redraws the whole view) until the caret reaches the edge.
  for (int i = 0; i < 10; ++i) typed("y");
  EXPECT_EQ(trace.scroll_x, at_end);
  key_press(ImGuiKey_Home);
  EXPECT_EQ(trace.scroll_x, 0.0f);
}

// A byte order mark stays in the text but takes no room: a click at the
// start of the first line lands after it.
TEST_F(CodeViewTest, ByteOrderMarkIsKeptButNotShown) {
  open("\xEF\xBB\xBF" "ab");
  show();
  mouse_move(58.0f + 4.0f + 1.0f, 8.0f);
  mouse_button(0, true);
  mouse_button(0, false);
  settle();
  typed("x");
  EXPECT_EQ(doc().text, "\xEF\xBB\xBF" "xab");
}

TEST_F(CodeViewTest, EmptyDocumentShowsLineOne) {
  open("", "txt");
  show();
  EXPECT_EQ(trace.numbers_drawn, 1u);
  EXPECT_EQ(caret(), std::make_pair(1uz, 1uz));
}

TEST_F(CodeViewTest, MouseClickDragAndDoubleClick) {
  open("alpha beta\ngamma");
  show();
  const float row = 14.0f;  // the code font's line height
  const float left = 58.0f + 4.0f;
  const float adv = fonts.mono->GetFontBaked(14.0f)->GetCharAdvance('a');
  auto at = [&](float col, int line) { return ImVec2(left + col * adv, 2.0f + row * (static_cast<float>(line) + 0.5f)); };
  // Click on line 2 between "ga" and "mma".
  mouse_move(at(2.1f, 1).x, at(2.1f, 1).y);
  settle();
  mouse_button(0, true);
  settle();
  mouse_move(at(5.0f, 1).x, at(5.0f, 1).y);
  settle();
  mouse_button(0, false);
  settle();
  EXPECT_EQ(doc().editor.model.selected(doc().text), "mma");
  EXPECT_EQ(caret(), std::make_pair(2uz, 6uz));
  // A double click on "beta" selects the word.
  mouse_move(at(7.2f, 0).x, at(7.2f, 0).y);
  settle();
  for (int i = 0; i < 2; ++i) {
    mouse_button(0, true);
    settle();
    mouse_button(0, false);
    settle();
  }
  EXPECT_EQ(doc().editor.model.selected(doc().text), "beta");
}

TEST_F(CodeViewTest, UndoStaysWithItsDocument) {
  open("first");
  open("second");
  show();
  typed("2");
  app->active = 0;
  show();
  typed("1");
  key_press(ImGuiKey_Z, ImGuiMod_Ctrl);
  key_press(ImGuiKey_Z, ImGuiMod_Ctrl);
  EXPECT_EQ(app->documents[0].text, "first");
  EXPECT_EQ(app->documents[1].text, "2second");
}

// Whatever edits came before, the colours drawn are those of highlighting
// the whole text from its first line.
TEST_F(CodeViewTest, ColoursEqualHighlightingFromLineZero) {
  std::string text = "\xEF\xBB\xBF// start\r\n";
  for (int i = 0; i < 300; ++i) {
    if (i % 7 == 0) {
      text.append("/* a comment\r\n that spans */ int x;\r\n");
    } else {
      text.append("auto s = \"str\" + f(").append(std::to_string(i)).append(");\r\n");
    }
  }
  open(text);
  show();
  std::mt19937 rng(11);
  const std::vector<const char*> pieces = {"\"", "/*", "*/", "x", "\n", "//", " ", "{", "}"};
  for (int step = 0; step < 40; ++step) {
    EditModel& m = doc().editor.model;
    m.set_caret(doc().text, rng() % (doc().text.size() + 1), false);
    // Never inside a character.
    m.move(doc().text, Motion::Right, false);
    m.move(doc().text, Motion::Left, false);
    if (rng() % 3 == 0) {
      key_press(ImGuiKey_Backspace);
    } else {
      typed(pieces[rng() % pieces.size()]);
    }
    const std::string now = doc().text.str();
    std::vector<highlight::SpanStyle> by_byte;
    for (const highlight::StyledSpan& s : highlight::highlighter().highlight_text("cpp", now))
      by_byte.insert(by_byte.end(), s.text.size(), s.style);
    ASSERT_EQ(by_byte.size(), now.size());
    const ViewTrace& t = trace;
    ASSERT_FALSE(t.runs.empty());
    std::size_t covered = 0;
    for (const DrawnRun& r : t.runs) {
      covered += r.end - r.start;
      for (std::size_t b = r.start; b < r.end; ++b) {
        ASSERT_EQ(r.style.foreground, by_byte[b].foreground) << "step " << step << " byte " << b;
        ASSERT_EQ(r.style.font, by_byte[b].font) << "step " << step << " byte " << b;
      }
    }
    // Every character of the lines laid out was drawn.
    const LineIndex& lines = doc().editor.model.lines();
    std::size_t want = 0;
    for (std::size_t l = t.first_line; l < t.last_line; ++l) want += lines.content_end(now, l) - lines.start(l);
    ASSERT_EQ(covered, want) << "step " << step;
  }
}

// A long line is coloured only as far as the view shows it, the view
// following the caret sideways, and every colour drawn is that of
// highlighting the whole text.
TEST_F(CodeViewTest, LongLineColoursAsFarAsShownEqualTheWholeText) {
  std::string line;
  for (int i = 0; line.size() < 30'000; ++i)
    line += "var s" + std::to_string(i) + "=\"a/*b\",r=/x\\/y/g;/* c */if(a<b){f(`t${i}`)}";
  open("// head\n" + line + "\n", "js");
  show();
  std::mt19937 rng(5);
  const std::vector<const char*> pieces = {"\"", "/*", "*/", "`", "x", " ", "{", "}", "/"};
  for (int step = 0; step < 30; ++step) {
    EditModel& m = doc().editor.model;
    const std::size_t start = doc().text.find('\n') + 1;
    m.set_caret(doc().text, start + rng() % (doc().text.size() - start), false);
    m.move(doc().text, Motion::Right, false);
    m.move(doc().text, Motion::Left, false);
    if (rng() % 3 == 0) key_press(ImGuiKey_Backspace);
    else typed(pieces[rng() % pieces.size()]);
    // What a frame could not finish, the frames between keys do.
    for (int idle = 0; colours_over_budget(*app); ++idle) {
      ASSERT_LT(idle, 100);
      allow_more_colour_work(*app);
      show();
    }
    const std::string now = doc().text.str();
    std::vector<highlight::SpanStyle> by_byte;
    for (const highlight::StyledSpan& span : highlight::highlighter().highlight_text("js", now))
      by_byte.insert(by_byte.end(), span.text.size(), span.style);
    const ViewTrace& t = trace;
    bool caret_shown = false;
    for (const DrawnRun& r : t.runs) {
      caret_shown = caret_shown || (r.start <= m.caret() && m.caret() < r.end);
      for (std::size_t b = r.start; b < r.end; ++b)
        ASSERT_EQ(r.style.foreground, by_byte[b].foreground) << "step " << step << " byte " << b;
    }
    EXPECT_TRUE(caret_shown || now[m.caret()] == '\n') << "step " << step;
  }
}

// Colours worked out ahead between frames: a jump to the end then
// tokenizes little more than the lines it shows, and after an edit that
// changes every state below it they are worked out again, exactly.
TEST_F(CodeViewTest, ColoursAheadMakeAJumpToTheEndCheapAndExact) {
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "int v" + std::to_string(i) + " = f(\"s\", 'c');\n";
  open(text);
  show();
  auto jump_costs = [&](const char* when) {
    while (colour_ahead(*app, 1e9)) {
    }
    key_press(ImGuiKey_Home, ImGuiMod_Ctrl);
    const std::size_t before = doc().editor.colours.tokenized_lines();
    key_press(ImGuiKey_End, ImGuiMod_Ctrl);
    const std::size_t cost = doc().editor.colours.tokenized_lines() - before;
    const std::string now = doc().text.str();
    std::vector<highlight::SpanStyle> by_byte;
    for (const highlight::StyledSpan& span : highlight::highlighter().highlight_text("cpp", now))
      by_byte.insert(by_byte.end(), span.text.size(), span.style);
    const ViewTrace& t = trace;
    EXPECT_GT(t.first_line, 5000u) << when;
    for (const DrawnRun& r : t.runs)
      for (std::size_t b = r.start; b < r.end; ++b) {
        EXPECT_EQ(r.style.foreground, by_byte[b].foreground) << when << " byte " << b;
        if (r.style.foreground != by_byte[b].foreground) return cost;
      }
    return cost;
  };
  EXPECT_LT(jump_costs("opened"), 200u);
  // A comment opened at the top, never closed, changes the state of every line below.
  key_press(ImGuiKey_Home, ImGuiMod_Ctrl);
  typed("/*");
  EXPECT_LT(jump_costs("after an edit at the top"), 200u);
}

// A line whose searches run past the highlighter's budget (emphasis marks
// that never close, each looking on to the line's end) is drawn uncoloured,
// never in guessed colours; the frames drawn between keys with more budget
// end, coloured or at the most, so an idle window goes idle again.
TEST_F(CodeViewTest, ALineOverTheBudgetIsUncolouredAndMoreWorkEndsTheWait) {
  std::string text;
  while (text.size() < 300000) text += "*a _b ";
  open(text + "\n", "md");
  show();
  ASSERT_TRUE(colours_over_budget(*app));
  const auto ink = highlight::highlighter().default_foreground;
  for (const DrawnRun& r : trace.runs) EXPECT_EQ(r.style.foreground, ink);
  int frames = 0;
  while (colours_over_budget(*app) && frames < 8) {
    allow_more_colour_work(*app);
    show();
    ++frames;
  }
  EXPECT_FALSE(colours_over_budget(*app));
  EXPECT_LE(frames, 3);
  for (const DrawnRun& r : trace.runs) EXPECT_EQ(r.style.foreground, ink);
}

// Colours ahead never tokenize a very long line whole between frames (on
// some text that costs seconds and cannot be cut short): they stop before
// it, and the frames that show what lies past it colour it themselves, exactly.
TEST_F(CodeViewTest, ColoursAheadStopBeforeAVeryLongLine) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "int a" + std::to_string(i) + " = 1;\n";
  for (int i = 0; i < 20000; ++i) text += "x = \"s\"; ";
  text += "\n";
  for (int i = 0; i < 100; ++i) text += "int b" + std::to_string(i) + " = 2; // c\n";
  open(text);
  show();
  while (colour_ahead(*app, 1e9)) {
  }
  EXPECT_EQ(doc().editor.coloured_ahead, 100u);
  EXPECT_FALSE(colours_ahead_pending(*app));
  EXPECT_LT(doc().editor.colours.tokenized_lines(), 150u);  // none of the 100 past the long line
  key_press(ImGuiKey_End, ImGuiMod_Ctrl);
  EXPECT_FALSE(colours_awaited(*app));
  // The long line may take more than a frame: the frames between keys go on with it.
  for (int idle = 0; colours_over_budget(*app); ++idle) {
    ASSERT_LT(idle, 100);
    allow_more_colour_work(*app);
    show();
  }
  std::vector<highlight::SpanStyle> by_byte;
  for (const highlight::StyledSpan& span : highlight::highlighter().highlight_text("cpp", text))
    by_byte.insert(by_byte.end(), span.text.size(), span.style);
  ASSERT_FALSE(trace.runs.empty());
  for (const DrawnRun& r : trace.runs)
    for (std::size_t b = r.start; b < r.end; ++b) ASSERT_EQ(r.style.foreground, by_byte[b].foreground) << b;
}

// The start-up colouring of the first screen tokenizes each line only as far
// as a frame draws it: a file of one long line whose searches run far does
// not hold the window back, it opens uncoloured and waits for more budget.
TEST_F(CodeViewTest, StartUpColouringTakesLongLinesOnlyAsFarAsAFrameShows) {
  std::string text;
  while (text.size() < 300000) text += "*a _b ";
  Document& d = open(text, "md");
  prepare_code_view(d, 40);
  EXPECT_TRUE(d.editor.colours.pending());
}

// At the end of a line of millions of characters, tens of millions of
// pixels from the text's start, the caret stands right after the last glyph.
TEST_F(CodeViewTest, CaretAtTheEndOfAVeryLongLineTouchesTheLastGlyph) {
  open(std::string(3'000'000, 'x'), "txt");
  show();
  key_press(ImGuiKey_End, ImGuiMod_Ctrl);
  ASSERT_GT(trace.scroll_x, 2.0e7f);
  const ImU32 ink = IM_COL32(highlight::highlighter().default_foreground.r,
                             highlight::highlighter().default_foreground.g,
                             highlight::highlighter().default_foreground.b, 255);
  const ImU32 caret_colour = ImGui::GetColorU32(ImGuiCol_InputTextCursor);
  float glyphs_right = -1e30f, caret_left = 1e30f;
  const ImDrawData& data = *ImGui::GetDrawData();
  for (const ImDrawList* list : data.CmdLists)
    for (const ImDrawVert& v : list->VtxBuffer) {
      if (v.col == ink) glyphs_right = std::max(glyphs_right, v.pos.x);
      if (v.col == caret_colour) caret_left = std::min(caret_left, v.pos.x);
    }
  const ImFontGlyph* x = fonts.mono->GetFontBaked(CODE_TEXT_SIZE)->FindGlyph('x');
  ASSERT_GT(glyphs_right, 0.0f);
  // The last glyph's pen position plus its advance.
  EXPECT_NEAR(caret_left, glyphs_right - x->X1 + x->AdvanceX, 0.75f);
}

// A jump far past the colours worked out so far costs its frame a bounded
// amount of work and shows no text until the colours are exact; worked
// out between frames, they are then drawn.
TEST_F(CodeViewTest, AFarJumpWaitsForExactColoursInsteadOfFreezing) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "int v" + std::to_string(i) + " = f(\"s\", 'c');\n";
  open(text);
  show();
  const std::size_t before = doc().editor.colours.tokenized_lines();
  key_press(ImGuiKey_End, ImGuiMod_Ctrl);
  EXPECT_LT(doc().editor.colours.tokenized_lines() - before, 20000u);
  EXPECT_TRUE(colours_awaited(*app));
  EXPECT_TRUE(trace.runs.empty());
  EXPECT_GT(trace.first_line, 29000u);
  while (colour_ahead(*app, 1e9)) {
  }
  EXPECT_TRUE(colours_reached_view(*app));
  show();
  EXPECT_FALSE(colours_awaited(*app));
  ASSERT_FALSE(trace.runs.empty());
  std::vector<highlight::SpanStyle> by_byte;
  for (const highlight::StyledSpan& span : highlight::highlighter().highlight_text("cpp", text))
    by_byte.insert(by_byte.end(), span.text.size(), span.style);
  for (const DrawnRun& r : trace.runs)
    for (std::size_t b = r.start; b < r.end; ++b) ASSERT_EQ(r.style.foreground, by_byte[b].foreground) << b;
}

}  // namespace
}  // namespace gui::testing

namespace gui::testing {
namespace {

// Ctrl+V goes through the paste that mends bytes: what another program put
// on the clipboard can never make the file unreadable.
TEST_F(CodeViewTest, PastedClipboardBytesThatAreNotUtf8BecomeReplacementCharacters) {
  open("", "txt");
  show();
  ImGui::SetClipboardText("ok\xff\xfe" "zz\xc3");
  key_press(ImGuiKey_V, ImGuiMod_Ctrl);
  EXPECT_EQ(doc().text, "ok\xEF\xBF\xBD\xEF\xBF\xBDzz\xEF\xBF\xBD");
}

// Copy and paste hand the platform the bytes with their length: a NUL
// copied from the text, or in another program's text, cuts nothing.
TEST_F(CodeViewTest, CopyAndPasteKeepANulThroughThePlatformsClipboard) {
  std::string board;
  set_clipboard_access({&board, [](void* b, std::string_view bytes) { *static_cast<std::string*>(b) = bytes; },
                        [](void* b) { return *static_cast<std::string*>(b); }});
  open(std::string("ok\0zz", 5), "txt");
  show();
  key_press(ImGuiKey_A, ImGuiMod_Ctrl);
  key_press(ImGuiKey_C, ImGuiMod_Ctrl);
  EXPECT_EQ(board, std::string("ok\0zz", 5));
  board = std::string("\0a\0", 3);
  key_press(ImGuiKey_V, ImGuiMod_Ctrl);
  EXPECT_EQ(doc().text, std::string("\0a\0", 3));
  // Nothing on the clipboard: the selection stays.
  key_press(ImGuiKey_A, ImGuiMod_Ctrl);
  board.clear();
  key_press(ImGuiKey_V, ImGuiMod_Ctrl);
  EXPECT_EQ(doc().text, std::string("\0a\0", 3));
  set_clipboard_access({});
}

}  // namespace
}  // namespace gui::testing

namespace gui::testing {
namespace {

// A drag held still below the text keeps scrolling it and extending the
// selection, frame after frame without input; released, it stops at once.
TEST_F(CodeViewTest, ADragHeldBelowTheTextKeepsScrollingUntilReleased) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "linha " + std::to_string(i) + "\n";
  open(text, "txt");
  show();
  mouse_move(100.0f, 8.0f);
  mouse_button(0, true);
  settle();
  const std::size_t pressed_at = doc().editor.model.caret();
  mouse_move(100.0f, 650.0f);  // below the 600-high area, then held there
  settle();
  EXPECT_TRUE(code_view_pulling("central"));
  const auto scroll = [&] { return ImGui::FindWindowByName("central")->DC.ChildWindows[0]->Scroll.y; };
  float last = scroll();
  const std::size_t caret_before = doc().editor.model.caret();
  for (int i = 0; i < 10; ++i) {
    show();
    EXPECT_GT(scroll(), last) << i;
    last = scroll();
  }
  EXPECT_GT(doc().editor.model.caret(), caret_before);
  EXPECT_EQ(doc().editor.model.anchor(), pressed_at);
  mouse_button(0, false);
  settle();
  EXPECT_FALSE(code_view_pulling("central"));
  last = scroll();
  show();
  show();
  EXPECT_EQ(scroll(), last);
}

}  // namespace
}  // namespace gui::testing

#include "gui/views/text_metrics.hpp"

namespace gui::testing {
namespace {

// Direction controls and invisible characters in the text show as a mark
// of their own colour, the joiners and every byte stay as they are, and a
// combining accent takes no room of its own.
TEST_F(CodeViewTest, DirectionAndInvisibleCharactersShowAsMarksAndAccentsSitOnTheirLetter) {
  const ImU32 mark_colour = IM_COL32(230, 120, 90, 255);
  const auto marks_drawn = [&] {
    std::size_t n = 0;
    for (const ImDrawVert& v : ImGui::FindWindowByName("central")->DC.ChildWindows[0]->DrawList->VtxBuffer)
      n += v.col == mark_colour;
    return n / 4;  // a glyph is a quad
  };
  const struct {
    std::string text;
    std::size_t marks;
  } cases[] = {
      {"if (admin) {}", 0},
      {"x = \"\xE2\x80\xAE" "txt.exe\";", 1},                        // U+202E
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9" "c\xE2\x80\x8E\xE2\x80\x8F", 4},  // isolates, marks
      {"zero\xE2\x80\x8Bwidth", 1},                                   // U+200B
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB \xE0\xA4\x95\xE2\x80\x8C", 0},  // the joiners U+200D, U+200C
      {std::string("ok\0zz\x1B[2J\x7F", 10), 3},                   // NUL, ESC, DEL in ASCII text
      {"\tindented\x01 \xC3\xA9\x02", 2},                           // a tab stays a tab; controls beside UTF-8
  };
  for (const auto& c : cases) {
    open(c.text, "txt");
    show();
    EXPECT_EQ(marks_drawn(), c.marks) << c.text;
    EXPECT_EQ(doc().text, c.text);
  }
  frame([&] {
    const TextMetrics metrics(fonts.mono->GetFontBaked(CODE_TEXT_SIZE));
    const std::string decomposed = "e\xCC\x81", marked = "\xE2\x80\xAE";
    EXPECT_EQ(metrics.width(decomposed, 0, decomposed.size()), metrics.width("e", 0, 1));
    EXPECT_GT(metrics.width(marked, 0, marked.size()), 0.0f);
  });
}

// The line of every script: the caret steps over it one whole character
// (code point) at a time, never inside one, and each step moves it right
// or, over a combining accent, not at all.
TEST_F(CodeViewTest, TheCaretCrossesCjkEmojiAndAccentsByWholeCharacters) {
  const std::string line = "漢字 かな 한글 ✓ 😀 e\xCC\x81";
  open(line, "txt");
  show();
  std::vector<std::size_t> stops{doc().editor.model.caret()};
  for (int i = 0; i < 20; ++i) {
    key_press(ImGuiKey_RightArrow);
    if (doc().editor.model.caret() != stops.back()) stops.push_back(doc().editor.model.caret());
  }
  EXPECT_EQ(stops.back(), line.size());
  std::vector<std::size_t> expected{0};
  for (std::size_t b = 0; b < line.size();) expected.push_back(b = next_char(line, b));
  EXPECT_EQ(stops, expected);
}

}  // namespace
}  // namespace gui::testing

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "gui/state/document.hpp"
#include "gui/state/edit_model.hpp"
#include "gui/state/line_index.hpp"
#include "gui/state/text_units.hpp"

namespace gui {

void PrintTo(Chars n, std::ostream* os) { *os << count(n) << " characters"; }

namespace {

// The line index kept edit by edit must equal one made from scratch.
TEST(LineIndexTest, IncrementalEqualsRebuilt) {
  std::mt19937 rng(7);
  const std::vector<std::string> pieces = {"", "a", "\n", "\r\n", "ab\ncd", "\n\n", "é\n", "x"};
  std::string text = "one\ntwo\r\nthree\n";
  LineIndex kept;
  kept.rebuild(text);
  for (int i = 0; i < 2000; ++i) {
    const std::size_t at = rng() % (text.size() + 1);
    const std::size_t removed = std::min<std::size_t>(rng() % 6, text.size() - at);
    const std::string& inserted = pieces[rng() % pieces.size()];
    text.replace(at, removed, inserted);
    kept.replaced(at, removed, inserted);
    LineIndex fresh;
    fresh.rebuild(text);
    ASSERT_EQ(kept.count(), fresh.count()) << i;
    for (std::size_t l = 0; l < fresh.count(); ++l) ASSERT_EQ(kept.start(l), fresh.start(l)) << i;
  }
}

TEST(CharBoundaryTest, WholeCharactersCrLfAndBrokenBytes) {
  const std::string text = "a\xC3\xA9\r\n\xF0\x9F\x98\x80\xFF\xE4\xB8";  // a é CRLF 😀 0xFF, cut-off 3-byte lead
  std::vector<std::size_t> forward = {0};
  for (std::size_t b = 0; b < text.size();) forward.push_back(b = next_char(text, b));
  EXPECT_EQ(forward, (std::vector<std::size_t>{0, 1, 3, 5, 9, 10, 11, 12}));
  std::vector<std::size_t> backward = {text.size()};
  for (std::size_t b = text.size(); b > 0;) backward.insert(backward.begin(), b = prev_char(text, b));
  EXPECT_EQ(backward, forward);
}

// Bytes and characters meet only in these conversions.
TEST(CharBoundaryTest, CharactersBetweenAndAfterBytes) {
  const std::string text = "a\xC3\xA9\r\n\xF0\x9F\x98\x80\xFF\xE4\xB8";  // as above
  struct Case {
    std::size_t from, to;
    std::size_t chars;
  } cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 3, 2}, {1, 5, 2}, {5, 9, 1}, {0, 12, 7}, {9, 12, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(chars_between(text, c.from, c.to), Chars{c.chars}) << c.from << ".." << c.to;
    EXPECT_EQ(byte_after_chars(text, c.from, Chars{c.chars}, text.size()), c.to) << c.from << ".." << c.to;
  }
  EXPECT_EQ(byte_after_chars(text, 0, Chars{5}, 3), 3u);  // the limit comes first
  // Code points, as the widest line counts them: CR and LF two, the stray
  // 0xFF one, the cut-off lead one.
  EXPECT_EQ(code_points(text), Chars{7});
}

struct Fixture {
  DocumentText text;
  EditModel m;
  explicit Fixture(std::string t, std::size_t caret = 0) : text(std::move(t)) {
    m.attach(text);
    m.set_caret(text, caret, false);
  }
};

TEST(EditModelTest, EditingKeepsBytesAndMovesByCharacters) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t caret;
    void (*act)(Fixture&);
    std::string want;
    std::size_t want_caret;
  };
  const std::vector<Case> cases = {
      {"backspace a 4-byte char", "x\xF0\x9F\x98\x80y", 5, [](Fixture& f) { f.m.erase_back(f.text); }, "xy", 1},
      {"delete a 2-byte char", "\xC3\xA9z", 0, [](Fixture& f) { f.m.erase_forward(f.text); }, "z", 0},
      {"backspace joins a CRLF line whole", "ab\r\ncd", 4, [](Fixture& f) { f.m.erase_back(f.text); }, "abcd", 2},
      {"delete at the end of a CRLF line", "ab\r\ncd", 2, [](Fixture& f) { f.m.erase_forward(f.text); }, "abcd", 2},
      {"line break follows CRLF", "a\r\nbc", 4, [](Fixture& f) { f.m.line_break(f.text); }, "a\r\nb\r\nc", 6},
      {"line break in LF text", "ab", 1, [](Fixture& f) { f.m.line_break(f.text); }, "a\nb", 2},
      {"typing replaces the selection", "hello", 1,
       [](Fixture& f) {
         f.m.move(f.text, Motion::Right, true, 1);
         f.m.move(f.text, Motion::Right, true, 1);
         f.m.type(f.text, "\xE4\xB8\xAD");
       },
       "h\xE4\xB8\xADlo", 4},
      {"BOM kept by an edit at the start of the text", "\xEF\xBB\xBFx", 3, [](Fixture& f) { f.m.type(f.text, "y"); },
       "\xEF\xBB\xBFyx", 4},
  };
  for (const Case& c : cases) {
    Fixture f(c.text, c.caret);
    c.act(f);
    EXPECT_EQ(f.text, c.want) << c.name;
    EXPECT_EQ(f.m.caret(), c.want_caret) << c.name;
  }
}

TEST(EditModelTest, Motions) {
  const std::string text = "int  foo_bar(x);\n  \xC3\xA9t\xC3\xA9 ok\r\nz";
  struct Case {
    std::size_t from;
    Motion motion;
    std::size_t count;
    std::size_t want;
  };
  const std::vector<Case> cases = {
      {0, Motion::WordRight, 1, 5},     // past "int" and its spaces
      {5, Motion::WordRight, 1, 12},    // a whole identifier with "_"
      {12, Motion::WordRight, 1, 13},   // punctuation is its own run
      {16, Motion::WordRight, 1, 19},   // line break and indent count as space
      {19, Motion::WordRight, 1, 25},   // accented letters are word characters
      {12, Motion::WordLeft, 1, 5},
      {19, Motion::WordLeft, 1, 14},    // back over the line break, onto ");"
      {21, Motion::LineStart, 1, 17},
      {17, Motion::LineEnd, 1, 27},     // before "\r\n"
      {3, Motion::Down, 1, 21},         // column 4, counted in characters
      {21, Motion::Up, 1, 3},
      {3, Motion::Down, 5, 30},         // clamped to the last line
      {1, Motion::Up, 1, 0},            // first line: to the start
      {27, Motion::Right, 1, 29},       // "\r\n" is one step
      {29, Motion::Left, 1, 27},
      {10, Motion::DocEnd, 1, 30},
      {10, Motion::DocStart, 1, 0},
  };
  for (const Case& c : cases) {
    Fixture f(text, c.from);
    f.m.move(f.text, c.motion, false, c.count);
    EXPECT_EQ(f.m.caret(), c.want) << "from " << c.from << " motion " << static_cast<int>(c.motion);
  }
}

TEST(EditModelTest, UpDownKeepTheColumnAcrossShortLines) {
  Fixture f("abcdef\nx\nabcdef", 5);
  f.m.move(f.text, Motion::Down, false);
  EXPECT_EQ(f.m.caret(), 8u);
  f.m.move(f.text, Motion::Down, false);
  EXPECT_EQ(f.m.caret(), 14u);
}

TEST(EditModelTest, SelectionAndWordSelection) {
  Fixture f("foo bar_baz, qux", 6);
  f.m.select_word(f.text, 6);
  EXPECT_EQ(f.m.selected(f.text), "bar_baz");
  f.m.select_word(f.text, 11);
  EXPECT_EQ(f.m.selected(f.text), ",");
  f.m.move(f.text, Motion::Left, false);  // collapses to the left side
  EXPECT_EQ(f.m.caret(), 11u);
  EXPECT_FALSE(f.m.has_selection());
  f.m.move(f.text, Motion::WordRight, true);
  EXPECT_EQ(f.m.selected(f.text), ", ");
  f.m.select_all(f.text);
  f.m.erase_back(f.text);
  EXPECT_EQ(f.text, "");
}

TEST(EditModelTest, LineColumnInCharacters) {
  struct Case {
    std::string text;
    std::size_t caret;
    LineColumn want;
  };
  const std::vector<Case> cases = {
      {"", 0, {1, 1}},
      {"ab\nc", 4, {2, 2}},
      {"ab\n", 3, {2, 1}},
      {"\xC3\xA9\xF0\x9F\x98\x80x", 6, {1, 3}},
      {"a\r\nb", 4, {2, 2}},
  };
  for (const Case& c : cases) {
    Fixture f(c.text, c.caret);
    EXPECT_EQ(f.m.line_column(f.text), c.want) << c.text;
  }
}

TEST(EditModelTest, UndoGroupsTypedRunsAndRestoresSelection) {
  Fixture f("start ");
  f.m.move(f.text, Motion::DocEnd, false);
  for (const char* c : {"a", "b", "c"}) f.m.type(f.text, c);
  f.m.erase_back(f.text);
  f.m.erase_back(f.text);
  f.m.line_break(f.text);
  f.m.type(f.text, "z");
  EXPECT_EQ(f.text, "start a\nz");
  f.m.undo(f.text);  // "z"
  EXPECT_EQ(f.text, "start a\n");
  f.m.undo(f.text);  // the line break
  f.m.undo(f.text);  // both erasures at once
  EXPECT_EQ(f.text, "start abc");
  f.m.undo(f.text);  // the typed run at once
  EXPECT_EQ(f.text, "start ");
  EXPECT_FALSE(f.m.undo(f.text));
  f.m.redo(f.text);
  EXPECT_EQ(f.text, "start abc");

  // A caret move ends a run; replacing a selection comes back whole.
  Fixture g("hello world", 0);
  g.m.type(g.text, "x");
  g.m.move(g.text, Motion::Right, false);
  g.m.type(g.text, "y");
  g.m.select_word(g.text, 9);
  g.m.type(g.text, "Z");
  EXPECT_EQ(g.text, "xhyello Z");
  g.m.undo(g.text);
  EXPECT_EQ(g.text, "xhyello world");
  EXPECT_EQ(g.m.selected(g.text), "world");
  g.m.undo(g.text);
  EXPECT_EQ(g.text, "xhello world");
  g.m.type(g.text, "!");  // a new edit drops the redo steps
  EXPECT_FALSE(g.m.redo(g.text));
}

// Each document keeps its own history: undo in one never brings back another's text.
TEST(EditModelTest, HistoryIsPerDocument) {
  Document a, b;
  a.text = "alpha";
  b.text = "beta";
  a.editor.model.attach(a.text);
  b.editor.model.attach(b.text);
  a.editor.model.type(a.text, "1");
  b.editor.model.type(b.text, "2");
  EXPECT_TRUE(b.editor.model.undo(b.text));
  EXPECT_FALSE(b.editor.model.undo(b.text));
  EXPECT_EQ(b.text, "beta");
  EXPECT_EQ(a.text, "1alpha");
}

// A text replaced outside the field rebuilds the index and drops a history
// that no longer fits it.
TEST(EditModelTest, ReplacedTextStartsOver) {
  Fixture f("abc", 3);
  f.m.type(f.text, "d");
  f.text = "x\ny";
  EXPECT_TRUE(f.m.attach(f.text));
  EXPECT_EQ(f.m.lines().count(), 2u);
  EXPECT_FALSE(f.m.undo(f.text));
  EXPECT_EQ(f.text, "x\ny");
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// Every way to reach the start of a text with a byte order mark stops after
// it, so no edit can move the mark into the text or delete it.
TEST(EditModelTest, TheByteOrderMarkStaysFirstWhateverIsTypedSelectedOrErased) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    void (*act)(Fixture&);
    std::string want;
  } cases[] = {
      {"doc start, type", [](Fixture& f) { f.m.move(f.text, Motion::DocStart, false); f.m.type(f.text, "Z"); }, "Zab\ncd"},
      {"line start, type", [](Fixture& f) { f.m.move(f.text, Motion::LineStart, false); f.m.type(f.text, "Z"); }, "Zab\ncd"},
      {"left past the start", [](Fixture& f) { for (int i = 0; i < 4; ++i) f.m.move(f.text, Motion::Left, false); f.m.type(f.text, "Z"); }, "Zab\ncd"},
      {"word left", [](Fixture& f) { f.m.move(f.text, Motion::WordLeft, false); f.m.type(f.text, "Z"); }, "Zab\ncd"},
      {"up from line 2", [](Fixture& f) { f.m.move(f.text, Motion::DocEnd, false); f.m.move(f.text, Motion::Up, false); f.m.type(f.text, "Z"); }, "abZ\ncd"},
      {"backspace at the start", [](Fixture& f) { f.m.set_caret(f.text, 0, false); f.m.erase_back(f.text); f.m.erase_back(f.text); }, "ab\ncd"},
      {"select all, type", [](Fixture& f) { f.m.select_all(f.text); f.m.type(f.text, "Z"); }, "Z"},
      {"select all, delete", [](Fixture& f) { f.m.select_all(f.text); f.m.erase_forward(f.text); }, ""},
      {"shift+home, cut", [](Fixture& f) { f.m.set_caret(f.text, 4, false); f.m.move(f.text, Motion::DocStart, true); f.m.erase_selection(f.text); }, "b\ncd"},
      {"click at byte 0", [](Fixture& f) { f.m.set_caret(f.text, 0, false); f.m.type(f.text, "Z"); }, "Zab\ncd"},
      {"double click on the first word", [](Fixture& f) { f.m.select_word(f.text, 0); f.m.type(f.text, "Z"); }, "Z\ncd"},
      {"paste at the start, undo, redo", [](Fixture& f) { f.m.move(f.text, Motion::DocStart, false); f.m.paste(f.text, "Q"); f.m.undo(f.text); f.m.redo(f.text); }, "Qab\ncd"},
  };
  for (const Case& c : cases) {
    Fixture f(bom + "ab\ncd", 5);
    c.act(f);
    EXPECT_EQ(f.text, bom + c.want) << c.name;
    EXPECT_GE(std::min(f.m.caret(), f.m.anchor()), 3u) << c.name;
  }
  Fixture f(bom + "ab");
  EXPECT_EQ(f.m.caret(), 3u);  // the first position, where a file opens
  EXPECT_EQ(f.m.line_column(f.text), (LineColumn{1, 1}));
}

TEST(EditModelTest, PastedBytesEnterAsValidUtf8WithTheirNulAndAllThatFollows) {
  Fixture f("[]", 1);
  f.m.paste(f.text, std::string_view("ok\xff\xfe\x00zz\xc3", 8));
  EXPECT_EQ(f.text, std::string("[ok\xEF\xBF\xBD\xEF\xBF\xBD\0zz\xEF\xBF\xBD]", 16));
  EXPECT_EQ(f.m.caret(), 15u);
  f.m.undo(f.text);
  EXPECT_EQ(f.text, "[]");
}

}  // namespace
}  // namespace gui

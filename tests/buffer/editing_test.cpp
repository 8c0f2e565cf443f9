// Key sequences on small documents: editing, movement and the undo
// grouping, each checked for text, cursor, history depth and modified flag.
#include <gtest/gtest.h>

#include "buffer/buffer.hpp"
#include "helpers.hpp"

namespace {

using buffer::Buffer;
using buffer_test::play;

// 99 lines "line NN" and a last line "z": for page moves that clamp the column.
std::string hundred_lines() {
  std::string s;
  for (int i = 0; i < 99; ++i) s += "line " + std::to_string(i) + "\n";
  // The z sits on row 99 and is one character long, so a page down from 95,7 ends at 99,1.
  return s + "z\n";
}

struct KeyCase {
  const char* name;
  std::string initial;  // file text
  std::size_t row, col;
  const char* keys;
  std::string want;  // file text afterwards
  std::size_t want_row, want_col;
  // Steps left on each stack after the keys. A typed run is one step, Enter and each Backspace are
  // steps of their own, and Tab joins the run before it but ends it: "ab<Tab>c<Undo>" takes back c
  // alone, and a second undo takes back ab with the spaces. Moving left ends a run, while Home and
  // document end keep it open.
  std::size_t undo_depth, redo_depth;
  bool modified;
};

// Enter repeats the indentation of its line and adds four spaces when the last character before
// the cursor that isn't white space is an opening brace: after "    if (x) {" 4 + 4 gives column
// 8. The whole indentation is repeated even when the cursor is inside it, so column 2 of "    foo"
// leaves two spaces above and six before foo. A Backspace at the start of the text or a Delete at
// its end changes nothing, yet counts as a step and sets modified.
const KeyCase kCases[] = {
    // Enter and indentation
    {"enter after brace", "    if (x) {\n", 0, 12, "<Enter>", "    if (x) {\n        \n", 1, 8, 1, 0, true},
    {"enter after brace and spaces", "    if (x) {  \n", 0, 14, "<Enter>", "    if (x) {  \n        \n", 1, 8, 1, 0, true},
    {"enter after brace and unicode white space", "f {\u00A0\u3000\n", 0, 5, "<Enter>", "f {\u00A0\u3000\n    \n", 1, 4, 1, 0, true},
    {"enter between braces", "    {}\n", 0, 5, "<Enter>", "    {\n        }\n", 1, 8, 1, 0, true},
    {"enter inside indentation", "    foo\n", 0, 2, "<Enter>", "  \n      foo\n", 1, 4, 1, 0, true},
    {"enter keeps a tab indentation", "\tx {\n", 0, 4, "<Enter>", "\tx {\n\t    \n", 1, 5, 1, 0, true},
    {"enter before a brace adds nothing", "a{\n", 0, 1, "<Enter>", "a\n{\n", 1, 0, 1, 0, true},
    {"enter after multibyte text", "é€x\n", 0, 2, "<Enter>", "é€\nx\n", 1, 0, 1, 0, true},
    // Backspace and Delete
    {"backspace at column 0 joins", "a\nbc\nde\n", 2, 0, "<BS>", "a\nbcde\n", 1, 2, 1, 0, true},
    {"backspace removes one multibyte char", "aé€\n", 0, 3, "<BS>", "aé\n", 0, 2, 1, 0, true},
    {"backspace removes an astral char", "a😀b\n", 0, 2, "<BS>", "ab\n", 0, 1, 1, 0, true},
    {"backspace at start of document", "ab\n", 0, 0, "<BS>", "ab\n", 0, 0, 1, 0, true},
    {"delete at end of document", "ab\n", 0, 2, "<Del>", "ab\n", 0, 2, 1, 0, true},
    {"delete removes the char at cursor", "aé€\n", 0, 1, "<Del>", "a€\n", 0, 1, 1, 0, true},
    {"delete at end of line joins", "ab\ncd\n", 0, 2, "<Del>", "abcd\n", 0, 2, 1, 0, true},
    // Typing
    {"typing in the middle", "ac\n", 0, 1, "b", "abc\n", 0, 2, 1, 0, true},
    {"typing after e-acute at line end", "aé\n", 0, 2, "x", "aéx\n", 0, 3, 1, 0, true},
    {"typing an astral char", "ab\n", 0, 1, "😀", "a😀b\n", 0, 2, 1, 0, true},
    {"tab inserts four spaces", "abc\n", 0, 3, "<Tab>", "abc    \n", 0, 7, 1, 0, true},
    // Movement
    {"down keeps the shorter column", "0123456789ab\nabc\n0123456789ab\n", 0, 10, "<Down><Down>",
     "0123456789ab\nabc\n0123456789ab\n", 2, 3, 0, 0, false},
    {"left and right stop at line ends", "ab\ncd\n", 1, 0, "<Left><Up><End><Right>", "ab\ncd\n", 0, 2, 0, 0, false},
    {"up at first row, down at last row", "ab\ncd\n", 0, 1, "<Up><Down><Down>", "ab\ncd\n", 1, 1, 0, 0, false},
    {"page down stops at last row", hundred_lines(), 95, 7, "<PgDn>", hundred_lines(), 99, 1, 0, 0, false},
    {"page up stops at first row", hundred_lines(), 5, 6, "<PgUp>", hundred_lines(), 0, 6, 0, 0, false},
    {"home goes after the indentation", "    foo\n", 0, 6, "<Home>", "    foo\n", 0, 4, 0, 0, false},
    {"home twice goes to line start", "    foo\n", 0, 6, "<Home><Home>", "    foo\n", 0, 0, 0, 0, false},
    {"home thrice goes back", "    foo\n", 0, 6, "<Home><Home><Home>", "    foo\n", 0, 4, 0, 0, false},
    {"document end", "ab\ncdé\n", 0, 0, "<DocEnd>", "ab\ncdé\n", 1, 3, 0, 0, false},
    // Undo grouping
    {"undo removes a whole typed run", "xy\n", 0, 1, "abc<Undo>", "xy\n", 0, 1, 0, 1, false},
    {"left ends a typed run", "\n", 0, 0, "ab<Left>c<Undo>", "ab\n", 0, 1, 1, 1, true},
    {"home keeps a typed run open", "\n", 0, 0, "ab<Home>c<Undo>", "\n", 0, 0, 0, 1, false},
    {"document end keeps a typed run open", "ab\ncd\n", 0, 0, "x<DocEnd>y<Undo>", "ab\ncd\n", 0, 0, 0, 1, false},
    {"tab ends a typed run", "\n", 0, 0, "ab<Tab>c<Undo>", "ab    \n", 0, 6, 1, 1, true},
    {"tab joins the run before it", "\n", 0, 0, "ab<Tab>c<Undo><Undo>", "\n", 0, 0, 0, 2, false},
    {"enter ends a typed run", "\n", 0, 0, "ab<Enter>c<Undo>", "ab\n\n", 1, 0, 2, 1, true},
    {"each backspace is a step", "abc\n", 0, 3, "<BS><BS><BS>", "\n", 0, 0, 3, 0, true},
    {"undo one of three backspaces", "abc\n", 0, 3, "<BS><BS><BS><Undo>", "a\n", 0, 1, 2, 1, true},
    {"undo a backspace that changed nothing", "ab\n", 0, 0, "<BS><Undo>", "ab\n", 0, 0, 0, 1, false},
    {"a new edit empties redo", "\n", 0, 0, "ab<Undo>c<Redo>", "c\n", 0, 1, 1, 0, true},
    {"undo undo redo redo", "\n", 0, 0, "ab<Enter>cd<Undo><Undo><Redo><Redo>", "ab\ncd\n", 1, 2, 3, 0, true},
    {"redo puts the cursor where undo was", "\n", 0, 0, "ab<Undo><Redo>", "ab\n", 0, 2, 1, 0, true},
    {"undo and redo on empty stacks", "ab\n", 0, 1, "<Undo><Redo>", "ab\n", 0, 1, 0, 0, false},
};

// Test names already say which case failed; skip gtest's byte dump.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.keys; }

class KeySequence : public testing::TestWithParam<KeyCase> {};

TEST_P(KeySequence, GivesTextCursorAndHistory) {
  const KeyCase& c = GetParam();
  // Built from text with the cursor set by hand, so the history is empty when the script starts
  // and the depths count its keys alone.
  Buffer b = Buffer::from_text(c.initial);
  b.cursor_row = c.row;
  b.cursor_col = c.col;
  play(b, c.keys);
  EXPECT_EQ(b.contents(), c.want);
  EXPECT_EQ(b.cursor_row, c.want_row);
  EXPECT_EQ(b.cursor_col, c.want_col);
  EXPECT_EQ(b.undo_depth(), c.undo_depth);
  EXPECT_EQ(b.redo_depth(), c.redo_depth);
  EXPECT_EQ(b.modified(), c.modified);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeySequence, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           std::string n = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores here, so
                           // "enter after brace" becomes "enter_after_brace"; two names must not
                           // become equal this way. The cast is needed because isalnum is
                           // undefined for negative values, which a char can hold.
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(Buffer, NewBufferIsOneEmptyUnmodifiedLine) {
  Buffer b;
  EXPECT_EQ(b.line_count(), 1u);
  EXPECT_EQ(b.line(0), "");
  EXPECT_FALSE(b.modified());
  EXPECT_FALSE(b.path);
  EXPECT_EQ(b.contents(), "\n");
}

TEST(Buffer, LineLenCountsCharactersAndIndentTakesSpacesAndTabs) {
  // The first line has six characters, spaces and tab included, though é and 😀 take several bytes.
  // Its indentation ends at é; the second line is all indentation.
  Buffer b = Buffer::from_text(" \t é😀x\n\t\n");
  EXPECT_EQ(b.line_len(0), 6u);
  EXPECT_EQ(b.indent_of(0), " \t ");
  EXPECT_EQ(b.indent_of(1), "\t");
}

TEST(Buffer, InvalidScalarIsTypedAsReplacementCharacter) {
  Buffer b;
  // A surrogate, then a value just past the last code point, 0x10FFFF: each goes in as one U+FFFD.
  b.insert_char(static_cast<char32_t>(0xD800));
  b.insert_char(static_cast<char32_t>(0x110000));
  EXPECT_EQ(b.line(0), "\uFFFD\uFFFD");
}

TEST(Buffer, EditsClampACursorPlacedPastTheText) {
  Buffer b = Buffer::from_text("ab\n");
  // Row 5 becomes the last row, 0, and column 9 its end, 2; the c typed there moves the cursor to
  // 3.
  b.cursor_row = 5;
  b.cursor_col = 9;
  b.insert_char(U'c');
  EXPECT_EQ(b.contents(), "abc\n");
  EXPECT_EQ(b.cursor_row, 0u);
  EXPECT_EQ(b.cursor_col, 3u);
}

TEST(Buffer, UndoLimitKeepsTheLatestSteps) {
  Buffer b = Buffer::from_text(std::string(400, 'a'));
  b.move_to_document_end();
  // One more step than the history holds, so the oldest is dropped. The undos then give back all
  // but the first removed letter, 399 of 400, and the starting text is out of reach, which is why
  // modified stays true.
  for (std::size_t i = 0; i < buffer::UNDO_LIMIT + 1; ++i) b.backspace();
  EXPECT_EQ(b.undo_depth(), buffer::UNDO_LIMIT);
  for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) ASSERT_TRUE(b.undo());
  EXPECT_FALSE(b.undo());
  // The first backspace fell off the history: its effect stays.
  EXPECT_EQ(b.line(0), std::string(399, 'a'));
  EXPECT_EQ(b.redo_depth(), buffer::UNDO_LIMIT);
  EXPECT_TRUE(b.modified());
}

TEST(Buffer, VersionGrowsAndDirtyRowTracksTheLowestChange) {
  Buffer b = Buffer::from_text("a\nb\nc\nd\n");
  // Reading the dirty row also resets it, so a second call without an edit gives NO_ROW.
  EXPECT_EQ(b.take_first_dirty_row(), 0u);  // a new buffer is dirty throughout
  EXPECT_EQ(b.take_first_dirty_row(), Buffer::NO_ROW);

  auto v = b.version();
  b.cursor_row = 2;
  b.insert_char(U'x');
  // Setting cursor_row by hand does not end the typing run, so x and y share one step. The column,
  // 1 after x, carries over and y follows d. Of the two edited rows the smaller, 2, is reported.
  b.cursor_row = 3;
  b.insert_char(U'y');
  EXPECT_GT(b.version(), v);
  EXPECT_EQ(b.take_first_dirty_row(), 2u);

  b.move_cursor(-2, 0);
  EXPECT_EQ(b.take_first_dirty_row(), Buffer::NO_ROW);

  v = b.version();
  ASSERT_TRUE(b.undo());  // takes back "x" and "y" (one run)
  EXPECT_GT(b.version(), v);
  EXPECT_EQ(b.take_first_dirty_row(), 2u);
}

// A paste goes in exactly as copied: every kind of line break breaks the
// line, no indentation is added (not even after a brace), tabs stay tabs,
// and the whole paste is one undo step that ends a typing run.
TEST(Buffer, PasteInsertsTheTextExactlyAsOneUndoStep) {
  struct Case {
    const char* name;
    std::string initial;
    std::size_t row, col;
    std::string pasted;
    std::string want;
    std::size_t want_row, want_col;
  };
  // The cursor ends at the length of the last pasted line, plus the start column when nothing
  // breaks the line: "\tx" at column 1 ends at 3, and "\t\tz();" at column 6 of row 3. The text
  // behind the cursor moves along, so "]" ends up after d. The literal with \xff is split because
  // b would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"one line in the middle", "ab\n", 0, 1, "\tx", "a\txb\n", 0, 3},
      {"after a brace, crlf", "    if (a) {\n}\n", 0, 12, "\r\n\tx = 1;\r\n\tif (y)\r\n\t\tz();",
       "    if (a) {\n\tx = 1;\n\tif (y)\n\t\tz();\n}\n", 3, 6},
      {"lf, cr and crlf alike", "[]\n", 0, 1, "a\nb\rc\r\nd", "[a\nb\nc\nd]\n", 3, 1},
      {"a final break leaves the cursor on the next line", "  x\n", 0, 2, "é\n", "  é\nx\n", 1, 0},
      {"invalid bytes become replacement characters", "\n", 0, 0, "a\xff" "b", "a\uFFFDb\n", 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b = Buffer::from_text(c.initial);
    b.cursor_row = c.row;
    b.cursor_col = c.col;
    b.insert_char(U'!');  // an open typing run, which the paste ends
    b.backspace();
    // The "!" and its Backspace are two steps that cancel out in the text, so one undo of the
    // paste must bring back the initial text and cursor.
    const std::size_t depth = b.undo_depth();
    b.paste(c.pasted);
    EXPECT_EQ(b.contents(), c.want);
    EXPECT_EQ(b.cursor_row, c.want_row);
    EXPECT_EQ(b.cursor_col, c.want_col);
    EXPECT_EQ(b.undo_depth(), depth + 1);
    EXPECT_FALSE(b.typing_run);
    ASSERT_TRUE(b.undo());
    EXPECT_EQ(b.contents(), c.initial);
    EXPECT_EQ(b.cursor_row, c.row);
    EXPECT_EQ(b.cursor_col, c.col);
  }
}

// A long paste into a long document, across many chunks, in one step.
TEST(Buffer, PasteOfThousandsOfLines) {
  std::string doc, pasted;
  for (int i = 0; i < 3000; ++i) doc += "doc " + std::to_string(i) + "\n";
  // Each pasted line ends in CRLF, so 1920 whole rows go in before "doc 1500": the last pasted one
  // is row 3419, and "doc 1500" moves to row 3420 together with the cursor.
  for (int i = 0; i < 1920; ++i) pasted += "\tpasted " + std::to_string(i) + "\r\n";
  Buffer b = Buffer::from_text(doc);
  b.cursor_row = 1500;
  b.paste(pasted);
  EXPECT_EQ(b.line_count(), 3000u + 1920u);
  EXPECT_EQ(b.line(1500), "\tpasted 0");
  EXPECT_EQ(b.line(1500 + 1919), "\tpasted 1919");
  EXPECT_EQ(b.line(1500 + 1920), "doc 1500");
  EXPECT_EQ(b.cursor_row, 1500u + 1920u);
  EXPECT_EQ(b.cursor_col, 0u);
  EXPECT_EQ(b.undo_depth(), 1u);
  ASSERT_TRUE(b.undo());
  EXPECT_EQ(b.contents(), doc);
}

}  // namespace

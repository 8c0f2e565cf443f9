#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/state/document_text.hpp"
#include "gui/state/edit_model.hpp"

namespace gui {
namespace {

// Every read, wherever the gap stands, gives the bytes a plain string
// edited the same way holds; views asked between edits move the gap too.
TEST(DocumentTextTest, EqualsAPlainStringEditedAlike) {
  std::mt19937 rng(11);
  const std::vector<std::string> pieces = {"", "a", "\n", "xyz", std::string(5000, 'p'), std::string(70000, 'q')};
  std::string plain = "first line\nsecond\r\nthird";
  DocumentText text(plain);
  for (int i = 0; i < 3000; ++i) {
    const std::size_t at = rng() % (plain.size() + 1);
    const std::size_t removed = std::min<std::size_t>(rng() % 3 == 0 ? rng() % 80000 : rng() % 4, plain.size() - at);
    const std::string& inserted = pieces[rng() % pieces.size()];
    plain.replace(at, removed, inserted);
    text.replace(at, removed, inserted);
    ASSERT_EQ(text.size(), plain.size()) << i;
    const std::size_t from = rng() % (plain.size() + 1);
    const std::size_t to = from + rng() % (plain.size() - from + 1);
    const std::string_view other = text.view(rng() % (from + 1), from);  // disjoint: stays valid
    const std::string other_want = plain.substr(from - other.size(), other.size());
    ASSERT_EQ(text.view(from, to), std::string_view(plain).substr(from, to - from)) << i;
    ASSERT_EQ(other, other_want) << i;
    ASSERT_EQ(text.substr(to / 2, to - to / 2), plain.substr(to / 2, to - to / 2)) << i;
    ASSERT_EQ(text[from == plain.size() ? 0 : from], plain[from == plain.size() ? 0 : from]) << i;
    ASSERT_EQ(text.find('\n', from), plain.find('\n', from)) << i;
    ASSERT_TRUE(text.matches(from, std::string_view(plain).substr(from, 30))) << i;
    // A whole-text removal gives its room back rather than keeping it.
    ASSERT_LE(text.spare(), std::max<std::size_t>(text.size(), 4u << 20) + 80000) << i;
  }
  EXPECT_EQ(text.str(), plain);
  EXPECT_EQ(text.view(), plain);
  EXPECT_FALSE(text.matches(plain.size(), "x"));
}

// The model edits the gap buffer as it did one string: random edits and
// their undo bring back the original bytes, every line start where a fresh
// index puts it.
TEST(DocumentTextTest, EditsAndUndoThroughTheModelKeepEveryByte) {
  std::mt19937 rng(5);
  const std::string original = "int a;\r\nint b;\n\xC3\xA9t\xC3\xA9\n" + std::string(9000, 'x') + "\nend";
  DocumentText text(original);
  EditModel m;
  m.attach(text);
  std::string plain = original;
  int steps = 0;
  for (; steps < 400; ++steps) {
    const std::size_t caret = rng() % (text.size() + 1);
    m.set_caret(text, caret, false);
    if (rng() % 4 == 0) m.set_caret(text, rng() % (text.size() + 1), true);
    const auto [from, to] = m.selection();
    const std::string typed = rng() % 3 == 0 ? "\n" : "k";
    plain = plain.substr(0, from) + typed + plain.substr(to);
    m.insert(text, typed);
    ASSERT_EQ(text, plain) << steps;
    // Lines read contiguous, as drawing reads them, between edits.
    const std::size_t line = rng() % m.lines().count();
    const std::size_t end = m.lines().content_end(text, line);
    ASSERT_EQ(text.view(m.lines().start(line), end),
              std::string_view(plain).substr(m.lines().start(line), end - m.lines().start(line)));
  }
  LineIndex fresh;
  fresh.rebuild(plain);
  ASSERT_EQ(m.lines().count(), fresh.count());
  for (std::size_t l = 0; l < fresh.count(); ++l) ASSERT_EQ(m.lines().start(l), fresh.start(l)) << l;
  while (m.undo(text)) {
  }
  EXPECT_EQ(text, original);
}

// Replacing the whole text and undoing it: the history and the saved-bytes
// windows then hold no copy of the text, and redo and undo again still
// give both texts byte for byte.
TEST(DocumentTextTest, UndoneWholeReplacementKeepsNoSecondCopy) {
  std::string big;
  // Larger than the room a gap may keep.
  for (int i = 0; i < 90000; ++i) big += "line " + std::to_string(i) + std::string(50, '.') + "\n";
  DocumentText text(big);
  EditModel m;
  m.attach(text);
  m.mark_saved(text);
  m.select_all(text);
  m.type(text, "x");
  ASSERT_EQ(text, "x");
  ASSERT_TRUE(m.undo(text));
  EXPECT_EQ(text, big);
  EXPECT_FALSE(m.is_modified(text));
  EXPECT_LT(m.history_bytes() + m.saved().held_bytes(), 64u);
  EXPECT_LT(text.spare(), big.size() / 4);
  ASSERT_TRUE(m.redo(text));
  EXPECT_EQ(text, "x");
  EXPECT_LT(text.spare(), big.size() / 4);  // the room of the removed text given back
  ASSERT_TRUE(m.undo(text));
  EXPECT_EQ(text, big);
}

}  // namespace
}  // namespace gui

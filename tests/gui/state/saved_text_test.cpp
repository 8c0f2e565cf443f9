#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/state/document.hpp"
#include "gui/state/saved_text.hpp"

namespace gui {
namespace {

// A document read from a file, and the content that file holds: the
// oracle the modified flag must agree with after every step.
struct Opened {
  Document d;
  std::string saved;
  EditModel& m = d.editor.model;
  explicit Opened(std::string text) : saved(text) {
    d.text = std::move(text);
    d.mark_saved();
    m.attach(d.text);
  }
  void save() {
    d.mark_saved();
    saved = d.text.str();
  }
  // The flag, the plain comparison and the rebuilt content agree.
  void check(const std::string& where) const {
    ASSERT_EQ(d.is_modified(), d.text != saved) << where;
    ASSERT_EQ(m.saved().content(d.text), saved) << where;
  }
};

// One step of a session: 'c' caret to `at`, 's' select [at, to), 't' type,
// 'b' backspace, 'd' delete, 'p' paste, 'n' line break, 'u' undo,
// 'r' redo, 'w' write (save).
struct Step {
  char op;
  std::size_t at = 0;
  std::string s = {};
  std::size_t to = 0;
};

void run(Opened& o, const Step& st) {
  DocumentText& t = o.d.text;
  switch (st.op) {
    case 'c': o.m.set_caret(t, st.at, false); break;
    case 's': o.m.set_caret(t, st.at, false), o.m.set_caret(t, st.to, true); break;
    case 't': o.m.type(t, st.s); break;
    case 'b': o.m.erase_back(t); break;
    case 'd': o.m.erase_forward(t); break;
    case 'p': o.m.insert(t, st.s); break;
    case 'n': o.m.line_break(t); break;
    case 'u': o.m.undo(t); break;
    case 'r': o.m.redo(t); break;
    case 'w': o.save(); break;
  }
}

TEST(SavedTextTest, ModifiedIsExactAfterEverySession) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Step> steps;
    bool modified;
  };
  const std::vector<Case> cases = {
      {"typed at the end and erased", "one two", {{'c', 7}, {'t', 0, "x"}, {'b'}}, false},
      {"typed at both ends and erased", "one two", {{'c', 0}, {'t', 0, "<"}, {'c', 8}, {'t', 0, ">"}, {'b'}, {'c', 1}, {'b'}}, false},
      {"one end erased, the same byte typed at the other", "aa", {{'c', 0}, {'d'}, {'c', 1}, {'t', 0, "a"}}, false},
      {"one end erased, another byte typed at the other", "ab", {{'c', 0}, {'d'}, {'c', 1}, {'t', 0, "a"}}, true},
      {"same length, other bytes", "one two", {{'c', 0}, {'d'}, {'t', 0, "O"}}, true},
      {"selection typed over by the same bytes", "one two", {{'s', 4, {}, 7}, {'t', 0, "two"}}, false},
      {"everything pasted over by itself", "a\nb\n", {{'s', 0, {}, 4}, {'p', 0, "a\nb\n"}}, false},
      {"line break and backspace in CRLF", "a\r\nb", {{'c', 1}, {'n'}, {'b'}}, false},
      {"typed and undone", "one two", {{'c', 3}, {'t', 0, "xyz"}, {'u'}}, false},
      {"typed, undone, redone", "one two", {{'c', 3}, {'t', 0, "xyz"}, {'u'}, {'r'}}, true},
      {"edits far apart undone", "0123456789", {{'c', 1}, {'d'}, {'c', 7}, {'p', 0, "zz"}, {'c', 9}, {'b'}, {'u'}, {'u'}, {'u'}}, false},
      {"saved, then undone to the old text", "one two", {{'c', 0}, {'t', 0, "x"}, {'w'}, {'u'}}, true},
      {"saved, undone, redone to the saved text", "one two", {{'c', 0}, {'t', 0, "x"}, {'w'}, {'u'}, {'r'}}, false},
      {"all erased and typed again", "ab", {{'s', 0, {}, 2}, {'b'}, {'t', 0, "a"}, {'t', 0, "b"}}, false},
      {"empty file typed into and erased", "", {{'t', 0, "é"}, {'b'}}, false},
  };
  for (const Case& c : cases) {
    Opened o(c.text);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      run(o, c.steps[i]);
      o.check(std::string(c.name) + ", step " + std::to_string(i));
    }
    EXPECT_EQ(o.d.is_modified(), c.modified) << c.name;
  }
}

// Random sessions against the plain comparison, saves among them.
TEST(SavedTextTest, RandomSessionsAgreeWithThePlainComparison) {
  std::mt19937 rng(3);
  const std::vector<std::string> typed = {"o", "O", "\n", "é", "oo"};
  Opened o("one two\nthree");
  for (int i = 0; i < 3000; ++i) {
    const std::size_t at = rng() % (o.d.text.size() + 1);
    switch (rng() % 8) {
      case 0: run(o, {'c', at}), run(o, {'t', 0, typed[rng() % typed.size()]}); break;
      case 1: run(o, {'c', at}), run(o, {'b'}); break;
      case 2: run(o, {'s', at, {}, rng() % (o.d.text.size() + 1)}), run(o, {'p', 0, typed[rng() % typed.size()]}); break;
      case 3: case 4: run(o, {'u'}); break;
      case 5: run(o, {'r'}); break;
      case 6: run(o, {'c', at}), run(o, {'d'}); break;
      default: if (rng() % 10 == 0) run(o, {'w'}); break;
    }
    o.check("step " + std::to_string(i));
  }
}

// Keys at both ends of a large text keep only the bytes they replaced, and
// the flag still sees the text come back to what was saved.
TEST(SavedTextTest, EditsAtBothEndsHoldNoCopyOfTheText) {
  Opened o(std::string(1 << 20, 'x'));
  const std::size_t end = o.d.text.size();
  run(o, {'c', 0});
  run(o, {'d'});
  run(o, {'t', 0, "y"});
  run(o, {'c', end});
  run(o, {'b'});
  run(o, {'t', 0, "z"});
  EXPECT_TRUE(o.d.is_modified());
  EXPECT_LT(o.m.saved().held_bytes(), 64u);
  run(o, {'b'});
  run(o, {'t', 0, "x"});
  run(o, {'c', 0});
  run(o, {'s', 0, {}, 1});
  run(o, {'t', 0, "x"});
  EXPECT_FALSE(o.d.is_modified());
  EXPECT_EQ(o.m.saved().held_bytes(), 0u);
}

// A text changed where the model could not see it counts as modified until
// it is marked saved, even once it is back to the saved bytes.
TEST(SavedTextTest, ChangesBehindTheModelsBackCountAsModified) {
  {
    Document d;
    d.text = "assigned, never marked";
    EXPECT_TRUE(d.is_modified());
    d.editor.model.attach(d.text);
    EXPECT_TRUE(d.is_modified());
    d.mark_saved();
    EXPECT_FALSE(d.is_modified());
  }
  {
    Opened o("abc");
    o.d.text = "abcd";  // before the field attaches again
    EXPECT_TRUE(o.d.is_modified());
    EXPECT_TRUE(o.m.attach(o.d.text));
    run(o, {'c', 4});
    run(o, {'b'});
    EXPECT_EQ(o.d.text, "abc");
    EXPECT_TRUE(o.d.is_modified());
    EXPECT_EQ(o.m.saved().content(o.d.text), std::nullopt);
    o.save();
    o.check("saved again");
  }
  {
    // Edited through the model without an attach in between.
    Opened o("abc");
    o.d.text.replace(o.d.text.size(), 0, "d");
    run(o, {'c', 4});
    run(o, {'b'});
    EXPECT_TRUE(o.d.is_modified());
  }
}

}  // namespace
}  // namespace gui

// handle_key as a state machine: key sequences against real files.
#include "app/handle_key.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <initializer_list>

#include "fixture.hpp"

namespace {
using namespace app_test;
using app::App;
using app::Focus;
using app::Key;
using app::KeyPress;

// Sends the keys one by one through handle_key, so each sees the state the one before it left,
// including the armed quit and save guards.
void press(App& app, std::initializer_list<KeyPress> keys) {
  for (const auto& k : keys) app::handle_key(app, k);
}

// Types text as separate key presses, unlike handle_paste, which hands over the whole text at
// once.
void type(App& app, std::u32string_view s) {
  for (char32_t c : s) app::handle_key(app, ch(c));
}

// Copies the lines into strings of their own, so the result can be compared after the buffer
// changes.
std::vector<std::string> lines_of(const buffer::Buffer& b) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < b.line_count(); ++i) out.emplace_back(b.line(i));
  return out;
}

const std::string UNSAVED =
    "Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo para sair mesmo assim";

// A workspace with a folder, a file in it and a file at the top; the file
// "a.txt" is open in the editor.
struct AppKeys : ::testing::Test {
  TempDir dir;
  fs::path a, main_rs;
  // Optional because the App reads the folder when it is built: SetUp has to write the files first
  // and only then construct it.
  std::optional<App> app_;
  App& app() { return *app_; }
  void SetUp() override {
    main_rs = dir.write("src/main.rs", "fn main() {}\n");
    a = dir.write("a.txt", "alpha\n");
    dir.write("b.txt", "beta\n");
    // Started with a file, so its folder becomes the workspace and a.txt the only tab, with the
    // focus in the editor.
    app_.emplace(a.string());
  }
  // Looks up the active tab on each call, so it follows tab changes; there must be at least one
  // tab.
  buffer::Buffer& buf() { return app().tabs[app().active]; }
};

// --- quit guard -------------------------------------------------------------

TEST_F(AppKeys, QuitGuardSequences) {
  const KeyPress Q = ctrl(U'q');
  struct Case {
    const char* name;
    bool modify;
    std::vector<KeyPress> keys;
    bool quits;
    bool armed;
    std::string status;
  };
  // Any key but a second Ctrl+Q takes the armed flag away, yet the warning can stay on screen:
  // after Q and x the status is unchanged but armed is false. In Q, Down, Q the second Q counts as
  // a first one and warns again, so armed is true at the end. After a save nothing is modified,
  // and Q quits without needing the guard.
  const Case cases[] = {
      {"clean quits at once", false, {Q}, true, false, "a.txt"},
      {"first warns", true, {Q}, false, true, UNSAVED},
      {"second right after quits", true, {Q, Q}, true, false, UNSAVED},
      {"an arrow between disarms", true, {Q, key(Key::Down), Q}, false, true, UNSAVED},
      {"any key disarms", true, {Q, ch(U'x')}, false, false, UNSAVED},
      {"a save between disarms, then nothing is unsaved", true, {Q, ctrl(U's'), Q}, true, false, "Salvo: a.txt"},
      {"opening the find bar between disarms", true, {Q, ctrl(U'f'), key(Key::Escape), Q}, false, true, UNSAVED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new App for each case, apart from the fixture's own. Only the case with Ctrl+S writes
    // a.txt; the one after it opens "!alpha", which none of the checks look at.
    App app(a.string());
    if (c.modify) press(app, {ch(U'!')});
    for (const auto& k : c.keys) app::handle_key(app, k);
    EXPECT_EQ(app.should_quit, c.quits);
    EXPECT_EQ(app.quit_armed, c.armed);
    EXPECT_EQ(app.status, c.status);
  }
}

TEST_F(AppKeys, QuitGuardProtectsAnEditUndoneAfterSaving) {
  // The undo brings back the text first opened, but the disk now holds "xalpha", so quitting here
  // would lose a difference and must warn.
  press(app(), {ch(U'x'), ctrl(U's'), ctrl(U'z'), ctrl(U'q')});
  EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"alpha"});
  EXPECT_FALSE(app().should_quit);
  EXPECT_EQ(app().status, UNSAVED);
}

// --- a file changed outside the editor ---------------------------------------

const std::string CHANGED = "O arquivo foi alterado fora do editor — Ctrl+S de novo para sobrescrever";

// Sets the file's modification time, as `touch -d` would.
void set_mtime(const fs::path& p, std::time_t seconds) {
  // utimensat takes the access time first and the modification time second; both are set to the
  // same whole second.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  // A failed ASSERT returns from this helper only; the calling test goes on, marked as failed.
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Ctrl+S does not overwrite what another program wrote since the file was
// read or last saved: it warns, and only a second Ctrl+S right after writes.
TEST_F(AppKeys, SaveGuardsAFileChangedOutside) {
  const KeyPress S = ctrl(U's');
  using Change = void (*)(const fs::path&);
  // Written in place, so the file keeps its identity. "theirs\n" has 7 bytes against the 6 of
  // "alpha\n", so the size differs even if both writes fall within one tick of the clock.
  const Change rewritten = [](const fs::path& f) { std::ofstream(f) << "theirs\n"; };
  // The content stays the same and only the time moves, back to 2001: a different time is enough
  // to warn, it need not be a later one.
  const Change touched = [](const fs::path& f) { set_mtime(f, 1000000000); };
  // Same size and time, but another file: only the identity tells.
  const Change replaced = [](const fs::path& f) {
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    const fs::path other = f.string() + ".new";
    std::ofstream(other) << "ALPHA\n";
    // The new file takes over both times of the old one, and "ALPHA\n" has the same 6 bytes, so
    // neither size nor time gives the exchange away.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    // Both files exist until this rename, so they cannot share an inode number.
    fs::rename(other, f);
  };
  // With the file gone there is nothing of anyone else's to overwrite, so the save goes ahead
  // without a warning.
  const Change vanished = [](const fs::path& f) { fs::remove(f); };
  struct Case {
    const char* name;
    // Null where the file is left alone.
    Change change;  // made after "!" was typed
    std::vector<KeyPress> keys;
    std::string status;
    std::string on_disk;
    bool armed;
  };
  // The first Ctrl+S warns and arms, and a second right after it writes and disarms. Any other key
  // in between disarms, so the second Ctrl+S warns afresh: the disk still holds the foreign text
  // and armed is true again.
  const Case cases[] = {
      {"unchanged saves at once", nullptr, {S}, "Salvo: a.txt", "!alpha\n", false},
      {"rewritten warns", rewritten, {S}, CHANGED, "theirs\n", true},
      {"second right after overwrites", rewritten, {S, S}, "Salvo: a.txt", "!alpha\n", false},
      {"an arrow between disarms", rewritten, {S, key(Key::Down), S}, CHANGED, "theirs\n", true},
      {"typing between disarms", rewritten, {S, ch(U'?'), S}, CHANGED, "theirs\n", true},
      {"only touched warns", touched, {S}, CHANGED, "alpha\n", true},
      {"replaced by another file warns", replaced, {S}, CHANGED, "ALPHA\n", true},
      {"vanished is created again", vanished, {S}, "Salvo: a.txt", "!alpha\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the starting text back after the case before. The temporary stream closes at the end of
    // the statement, so the file is complete before the App reads it.
    std::ofstream(a) << "alpha\n";
    App app(a.string());
    press(app, {ch(U'!')});
    if (c.change) c.change(a);
    for (const auto& k : c.keys) app::handle_key(app, k);
    EXPECT_EQ(app.status, c.status);
    EXPECT_EQ(read_file(a), c.on_disk);
    EXPECT_EQ(app.save_armed, c.armed);
    // "!alpha\n" is on disk only where the save went through; in every other case the tab must
    // still count as modified.
    EXPECT_EQ(app.tabs[0].modified(), c.on_disk != "!alpha\n");
  }
}

// What was last saved is the new reference: saving again does not warn, a
// change made after it does.
TEST_F(AppKeys, SaveGuardFollowsTheLastSave) {
  // The second save meets a file that differs from the one first opened, but only through the
  // first save, so it must not be taken for a foreign change. The digits go in at the start of the
  // text, one after the other, giving "12alpha".
  press(app(), {ch(U'1'), ctrl(U's'), ch(U'2'), ctrl(U's')});
  EXPECT_EQ(app().status, "Salvo: a.txt");
  EXPECT_EQ(read_file(a), "12alpha\n");
  std::ofstream(a) << "theirs\n";
  press(app(), {ch(U'3'), ctrl(U's')});
  EXPECT_EQ(app().status, CHANGED);
  // The Ctrl+S before this armed the overwrite. If the paste did not clear that, the next one
  // would write over "theirs".
  app::handle_paste(app(), "x");
  press(app(), {ctrl(U's')});
  EXPECT_EQ(app().status, CHANGED) << "a paste disarms";
  EXPECT_EQ(read_file(a), "theirs\n");
}

// Something that is not a regular file is refused at once, not first
// announced as a change.
TEST_F(AppKeys, SaveIntoADeviceIsAnError) {
  press(app(), {ch(U'!')});
  fs::remove(a);
  // The path still exists but now leads to a device, which differs from the file that was read.
  // The error must win over the warning about a change.
  fs::create_symlink("/dev/null", a);
  press(app(), {ctrl(U's')});
  EXPECT_EQ(app().status, "Erro ao salvar: não é um arquivo comum");
  EXPECT_TRUE(buf().modified());
  // The link must still be there: a save that put a new file in its place would have removed it.
  EXPECT_TRUE(fs::is_symlink(a));
}

// --- shortcuts --------------------------------------------------------------

TEST_F(AppKeys, ShortcutsWithoutOverlay) {
  App& s = app();
  s.open_file(dir / "b.txt");
  ASSERT_EQ(s.active, 1u);

  // Ctrl+N and Ctrl+PageDown both go to the next tab. With two tabs each step from index 1 wraps
  // to 0.
  press(s, {ctrl(U'n')});
  EXPECT_EQ(s.active, 0u);
  press(s, {key(Key::PageDown, CTRL)});
  EXPECT_EQ(s.active, 1u);
  press(s, {key(Key::PageDown, CTRL)});
  EXPECT_EQ(s.active, 0u);
  press(s, {key(Key::PageUp, CTRL)});
  EXPECT_EQ(s.active, 1u);

  press(s, {ctrl(U'e')});
  EXPECT_EQ(s.focus, Focus::Explorer);
  // Hiding the explorer also hands its focus back to the editor, and Ctrl+E then has nowhere to go
  // until it is shown again.
  press(s, {ctrl(U'b')});
  EXPECT_FALSE(s.show_explorer);
  EXPECT_EQ(s.focus, Focus::Editor);
  press(s, {ctrl(U'e')});
  EXPECT_EQ(s.focus, Focus::Editor);
  press(s, {ctrl(U'b')});
  EXPECT_TRUE(s.show_explorer);

  press(s, {ctrl(U'w')});
  EXPECT_EQ(s.tabs.size(), 1u);
  EXPECT_EQ(s.status, "Fechado: b.txt");
  // This closes the last tab; what follows checks the shortcuts that need one.
  press(s, {ctrl(U'w')});
  EXPECT_TRUE(s.tabs.empty());
  press(s, {ctrl(U's')});
  EXPECT_EQ(s.status, "Nenhum arquivo aberto");
  press(s, {ctrl(U'z'), ctrl(U'y')});  // no tab: nothing to undo, no message
  EXPECT_EQ(s.status, "Nenhum arquivo aberto");

  press(s, {ctrl(U'f')});
  ASSERT_TRUE(s.popup.as_find());
  EXPECT_EQ(s.popup.as_find()->query, "");
  // The Escape is needed first, since an open find bar would take Ctrl+P as a letter of the query.
  press(s, {key(Key::Escape), ctrl(U'p')});
  ASSERT_TRUE(s.popup.as_quick_open());
  EXPECT_EQ(s.popup.as_quick_open()->query, "");
  EXPECT_EQ(s.popup.as_quick_open()->selected, 0u);
}

TEST_F(AppKeys, UndoAndRedoKeys) {
  type(app(), U"xy");
  app().status = "";
  // The two letters make up a single typing run, so one undo removes both.
  press(app(), {ctrl(U'z')});
  EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"alpha"});
  EXPECT_EQ(app().status, "Desfazer");
  // A marker: an undo that finds nothing to do must not claim "Desfazer".
  app().status = "none left";
  press(app(), {ctrl(U'z')});
  EXPECT_EQ(app().status, "none left");

  // On the first pass the undo inside the loop has nothing left to take back, since the typing is
  // already undone. On the second it reverses the redo of the first, so each redo key finds the
  // same step waiting.
  for (const KeyPress redo : {ctrl(U'y'), ch(U'z', CTRL_SHIFT)}) {
    press(app(), {ctrl(U'z')});
    app().status = "";
    press(app(), {redo});
    EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"xyalpha"});
    EXPECT_EQ(app().status, "Refazer");
  }
  app().status = "none left";
  press(app(), {ctrl(U'y')});
  EXPECT_EQ(app().status, "none left");
}

TEST_F(AppKeys, ShortcutsMatchOnlyTheLowerCaseLetter) {
  // With Ctrl but in upper case these are no shortcuts and go into the text like plain letters, so
  // the explorer stays, the app does not quit and nothing is saved.
  press(app(), {ch(U'B', CTRL), ch(U'Q', CTRL), ch(U'S', CTRL)});
  EXPECT_TRUE(app().show_explorer);
  EXPECT_FALSE(app().should_quit);
  EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"BQSalpha"});
  EXPECT_EQ(app().status, "a.txt");
}

// --- editor keys ------------------------------------------------------------

struct EditorCase {
  // Used as the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::string text;
  // Where the cursor stands before the first key; columns count characters.
  std::size_t row, col;
  std::vector<KeyPress> keys;
  // The whole text expected afterwards, line by line, so that a change anywhere else shows up too.
  std::vector<std::string> lines;
  std::size_t to_row, to_col;
};

class AppEditorKeys : public ::testing::TestWithParam<EditorCase> {};

TEST_P(AppEditorKeys, Apply) {
  const EditorCase& c = GetParam();
  TempDir dir;
  App app(dir.write("t.txt", c.text).string());
  // Fixed, since no screen is drawn here to set it; the paging cases count on 20.
  app.page_height = 20;
  app.tabs[0].cursor_row = c.row;
  app.tabs[0].cursor_col = c.col;
  for (const auto& k : c.keys) app::handle_key(app, k);
  EXPECT_EQ(lines_of(app.tabs[0]), c.lines);
  EXPECT_EQ(app.tabs[0].cursor_row, c.to_row);
  EXPECT_EQ(app.tabs[0].cursor_col, c.to_col);
  // Checked for every case: none of these keys may leave the editor or open a popup.
  EXPECT_EQ(app.focus, Focus::Editor);
  EXPECT_TRUE(app.popup.is_none());
}

std::string hundred_lines() {
  std::string s;
  for (int i = 0; i < 100; ++i) s += "line " + std::to_string(i) + "\n";
  s += "end";
  return s;
}
// The same rows as hundred_lines gives, as they should read from the buffer; the two must be
// changed together.
const std::vector<std::string> HUNDRED = [] {
  std::vector<std::string> v;
  for (int i = 0; i < 100; ++i) v.push_back("line " + std::to_string(i));
  v.push_back("end");
  return v;
}();

// Paging moves by 20 rows: 95 + 20 passes the end and stops at row 100, while 5 + 20 + 20 - 20
// ends at 25 with the column kept. Home goes to the end of the indent, or to column 0 when already
// there: from 7 in "  abcdefgh" it gives 2, 0, 2. In EnterBackspaceDelete the line splits, is
// joined again, loses b and then a, leaving it empty above "cd".
INSTANTIATE_TEST_SUITE_P(
    Cases, AppEditorKeys,
    ::testing::Values(
        EditorCase{"Typing", "ab\n", 0, 1, {ch(U'é'), ch(U'x', ALT)}, {"aéxb"}, 0, 3},
        EditorCase{"CtrlLetterNotBoundInserts", "\n", 0, 0, {ctrl(U'a'), ctrl(U'c'), ctrl(U'1')}, {"ac1"}, 0, 3},
        EditorCase{"TabAndCtrlTabInsertFourSpaces", "ab\n", 0, 1, {key(Key::Tab), key(Key::Tab, CTRL)},
                   {"a        b"}, 0, 9},
        EditorCase{"BackTabInsertFunctionNullDoNothing", "ab\n", 0, 1,
                   {key(Key::BackTab, SHIFT), key(Key::Insert), {app::KeyCode::function(5), {}}, key(Key::Null)},
                   {"ab"}, 0, 1},
        EditorCase{"EnterBackspaceDelete", "ab\ncd\n", 0, 1,
                   {key(Key::Enter), key(Key::Backspace), key(Key::Delete), key(Key::Backspace, CTRL)},
                   {"", "cd"}, 0, 0},
        EditorCase{"DeleteJoinsNextLine", "ab\ncd\n", 0, 2, {key(Key::Delete)}, {"abcd"}, 0, 2},
        EditorCase{"ArrowsWithShiftOrCtrlStillMove", "abc\nde\n", 0, 3,
                   {key(Key::Left, SHIFT), key(Key::Down, CTRL), key(Key::Right), key(Key::Up)}, {"abc", "de"}, 0, 2},
        EditorCase{"HomeTogglesIndentAndStart", "  abcdefgh\n", 0, 7, {key(Key::Home)}, {"  abcdefgh"}, 0, 2},
        EditorCase{"HomeTwice", "  abcdefgh\n", 0, 7, {key(Key::Home), key(Key::Home)}, {"  abcdefgh"}, 0, 0},
        EditorCase{"HomeThrice", "  abcdefgh\n", 0, 7, {key(Key::Home), key(Key::Home), key(Key::Home)},
                   {"  abcdefgh"}, 0, 2},
        EditorCase{"HomeTabIndentCountsCharacters", "\t abc\n", 0, 4, {key(Key::Home)}, {"\t abc"}, 0, 2},
        EditorCase{"HomeWithoutIndentGoesToStart", "abc\n", 0, 2, {key(Key::Home), key(Key::Home)}, {"abc"}, 0, 0},
        EditorCase{"CtrlHome", "ab\n  cd\n", 1, 3, {key(Key::Home, CTRL)}, {"ab", "  cd"}, 0, 0},
        EditorCase{"EndAndCtrlEnd", "ab\nxyz\nlast\n", 1, 0, {key(Key::End)}, {"ab", "xyz", "last"}, 1, 3},
        EditorCase{"CtrlEnd", "ab\nxyz\nlast\n", 0, 0, {key(Key::End, CTRL)}, {"ab", "xyz", "last"}, 2, 4},
        EditorCase{"PageDownByPageHeightClamps", hundred_lines(), 95, 0, {key(Key::PageDown)}, HUNDRED, 100, 0},
        EditorCase{"PageDownThenUp", hundred_lines(), 5, 6, {key(Key::PageDown), key(Key::PageDown),
                   key(Key::PageUp)}, HUNDRED, 25, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppKeys, PageKeysMoveOneRowWhenPageHeightIsZero) {
  App app(dir.write("p.txt", "1\n2\n3\n4\n").string());
  app.page_height = 0;
  // A height of zero still counts as one row, or the keys would be stuck: 0 goes to 1, 2 and back
  // to 1.
  press(app, {key(Key::PageDown), key(Key::PageDown), key(Key::PageUp)});
  EXPECT_EQ(app.tabs[0].cursor_row, 1u);
}

// Home and End place the cursor without ending the typing run, so one undo
// removes everything typed around them; an arrow key does end it.
TEST_F(AppKeys, HomeAndEndKeepTheTypingRun) {
  type(app(), U"ab");
  // The letters land in three places, giving "dabalphac", and still one undo takes all four.
  press(app(), {key(Key::End), ch(U'c'), key(Key::Home), ch(U'd'), ctrl(U'z')});
  EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"alpha"});
  type(app(), U"ab");
  // Right steps over the a of alpha, and the c typed there starts a new run, so the undo takes
  // only the c.
  press(app(), {key(Key::Right), ch(U'c'), ctrl(U'z')});
  EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"abalpha"});
}

TEST_F(AppKeys, EscapeGivesTheExplorerTheFocusEvenWhenHidden) {
  // Escape differs here from Ctrl+E, which leaves the focus in the editor while the explorer is
  // hidden.
  press(app(), {ctrl(U'b')});
  ASSERT_FALSE(app().show_explorer);
  press(app(), {key(Key::Escape)});
  EXPECT_EQ(app().focus, Focus::Explorer);
  // The hidden selection moves and Enter on a file row opens it: rows are
  // src, src/main.rs, a.txt, b.txt.
  press(app(), {key(Key::Down), key(Key::Enter)});
  EXPECT_EQ(app().tabs.size(), 2u);
  EXPECT_EQ(*buf().path, main_rs);
  EXPECT_EQ(app().focus, Focus::Editor);
  EXPECT_EQ(app().status, "src/main.rs");
}

TEST(AppEditorWithoutTab, OnlyPAndEscapeDoAnything) {
  TempDir dir;
  dir.write("a.txt", "");
  App app(dir.path().string());
  // Without a tab the editor has nowhere to put these, and none of them may create a tab or open a
  // popup.
  press(app, {ch(U'x'), key(Key::Enter), key(Key::Tab), key(Key::Home), ctrl(U'a')});
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_TRUE(app.popup.is_none());
  EXPECT_EQ(app.focus, Focus::Editor);
  press(app, {ch(U'p', ALT)});
  EXPECT_TRUE(app.popup.as_quick_open());
  // The first Escape closes the popup; only the second reaches the editor and moves the focus to
  // the explorer.
  press(app, {key(Key::Escape), key(Key::Escape)});
  EXPECT_TRUE(app.popup.is_none());
  EXPECT_EQ(app.focus, Focus::Explorer);
}

// --- explorer keys ----------------------------------------------------------

TEST_F(AppKeys, ExplorerKeys) {
  App& s = app();
  files::FileTree& tree = *s.tree;
  press(s, {ctrl(U'e')});
  ASSERT_EQ(s.focus, Focus::Explorer);
  ASSERT_EQ(tree.visible_rows().size(), 4u);  // src, src/main.rs, a.txt, b.txt

  // The selection starts on the folder src. Closing it hides src/main.rs, so 4 rows become 3. Each
  // of the keys that follow flips it again: the Left with Ctrl finds it closed and opens it, so
  // Left toggles too.
  press(s, {key(Key::Enter)});
  EXPECT_EQ(tree.visible_rows().size(), 3u);
  press(s, {key(Key::Right)});
  EXPECT_EQ(tree.visible_rows().size(), 4u);
  press(s, {key(Key::Left)});
  EXPECT_EQ(tree.visible_rows().size(), 3u);
  press(s, {key(Key::Left, CTRL)});
  EXPECT_EQ(tree.visible_rows().size(), 4u);

  // Up at the top stays on row 0. Five steps down follow, with j and Down mixed, and they stop at
  // row 3, the last one.
  press(s, {key(Key::Up), ch(U'j'), ch(U'j', CTRL), key(Key::Down), key(Key::Down), key(Key::Down)});
  EXPECT_EQ(tree.selected, 3u);
  // k goes up to a.txt. The x and the Backspace must be dropped here and not fall through to the
  // editor, which the check on the text proves.
  press(s, {ch(U'k'), key(Key::Left), ch(U'x'), key(Key::Backspace)});  // Left on a file does nothing
  EXPECT_EQ(tree.selected, 2u);
  EXPECT_EQ(s.tabs.size(), 1u);
  EXPECT_EQ(lines_of(buf()), std::vector<std::string>{"alpha"});

  press(s, {key(Key::Right)});  // a.txt is already open: its tab is activated
  EXPECT_EQ(s.tabs.size(), 1u);
  EXPECT_EQ(s.focus, Focus::Editor);
  // The whole path, because the tab was already open: only a fresh opening shows the path relative
  // to the workspace.
  EXPECT_EQ(s.status, a.string());

  for (const KeyPress back : {key(Key::Tab), key(Key::Escape), key(Key::Tab, CTRL)}) {
    // Each of the keys moves the focus away, so it is put back before the next.
    s.focus = Focus::Explorer;
    press(s, {back});
    EXPECT_EQ(s.focus, Focus::Editor);
  }
}

TEST(AppExplorerWithoutWorkspace, KeysDoNothingButReturnTheFocus) {
  App app(std::string("/nonexistent-tessary-path"));
  app.focus = Focus::Explorer;
  // Without a tree there is no selection to move or open, but the focus must still be able to
  // leave, as Tab shows below.
  press(app, {key(Key::Down), key(Key::Enter), key(Key::Left), ch(U'j')});
  EXPECT_EQ(app.focus, Focus::Explorer);
  EXPECT_TRUE(app.tabs.empty());
  press(app, {key(Key::Tab)});
  EXPECT_EQ(app.focus, Focus::Editor);
}

// --- find bar ---------------------------------------------------------------

// Plays a find-bar script: characters are typed; <BS>, <Enter> and
// <S-Enter> are keys.
void play_find(App& app, std::string_view script) {
  const std::pair<std::string_view, KeyPress> named[] = {
      {"<BS>", key(Key::Backspace)}, {"<Enter>", key(Key::Enter)}, {"<S-Enter>", key(Key::Enter, SHIFT)}};
  while (!script.empty()) {
    bool was_named = false;
    for (const auto& [name, k] : named) {
      // A "<" that starts none of the three names falls through and is typed as it stands.
      if (script.starts_with(name)) {
        app::handle_key(app, k);
        script.remove_prefix(name.size());
        was_named = true;
        // Leaves only the inner loop; the flag keeps the rest of this pass from typing the
        // character after the key name.
        break;
      }
    }
    if (!was_named) {
      // Takes one byte as one character, so scripts must be plain ASCII.
      app::handle_key(app, ch(static_cast<char32_t>(script.front())));
      script.remove_prefix(1);
    }
  }
}

// Typing or shortening the query refines the match in place: a match at the
// cursor counts, so a growing query keeps the first match it still has.
// Enter and Shift+Enter move on from it.
TEST(AppFindBar, FindAsYouTypeKeepsTheFirstMatch) {
  struct Case {
    const char* script;
    std::size_t row, col;
    bool found;
  };
  // "print" matches at the start, and the f no longer fits there, so "printf" moves to row 1.
  // Enter goes on to column 1 of row 2, inside "sprintf". Three Backspaces leave "pri", which
  // still matches at the cursor, so it stays on row 1. "printq" loses its match at the q: the
  // cursor stays where "print" was found and the message appears.
  const Case cases[] = {
      {"p", 0, 0, true},
      {"print", 0, 0, true},
      {"printf", 1, 0, true},
      {"printf<BS>", 1, 0, true},
      {"printf<BS><BS><BS>", 1, 0, true},
      {"printf<Enter>", 2, 1, true},
      {"printf<Enter><S-Enter>", 1, 0, true},
      {"print<Enter>", 1, 0, true},
      {"print<Enter>f", 1, 0, true},
      {"print<Enter><Enter>f", 2, 1, true},
      {"(", 0, 5, true},
      {"printq", 0, 0, false},
  };
  TempDir dir;
  const fs::path file = dir.write("t.c", "print(x)\nprintf(y)\nsprintf(z)\nprintf(w)\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    App app(file.string());
    press(app, {ctrl(U'f')});
    play_find(app, c.script);
    EXPECT_EQ(app.tabs[0].cursor_row, c.row);
    EXPECT_EQ(app.tabs[0].cursor_col, c.col);
    // Compares both ways, so the message must also be absent wherever a match is expected.
    EXPECT_EQ(app.status == "Nenhuma ocorrência encontrada", !c.found);
  }
}

TEST(AppFindBar, EmptyingTheQueryDoesNotSearchAndEscapeKeepsThePlace) {
  TempDir dir;
  App app(dir.write("t.txt", "one two\ntwo three\nthree\n").string());
  press(app, {ctrl(U'f')});
  // "t" stops at "two" on row 0, "th" at column 4 of row 1, and Enter goes on to row 2. The first
  // Backspace leaves "t", which matches right there; the second leaves nothing to look for, so the
  // cursor must not move.
  play_find(app, "th<Enter><BS><BS>");
  EXPECT_EQ(app.popup.as_find()->query, "");
  EXPECT_EQ(app.tabs[0].cursor_row, 2u);
  EXPECT_EQ(app.tabs[0].cursor_col, 0u);
  press(app, {key(Key::Escape)});
  EXPECT_TRUE(app.popup.is_none());
  EXPECT_EQ(app.tabs[0].cursor_row, 2u);
  EXPECT_EQ(app.tabs[0].cursor_col, 0u);
}

TEST(AppFindBar, RemovesWholeCharacters) {
  TempDir dir;
  App app(dir.write("t.txt", "x\n").string());
  press(app, {ctrl(U'f')});
  // In UTF-8 these take 1, 2, 3 and 4 bytes. Two Backspaces must remove the last 7 bytes as two
  // characters, not two bytes.
  type(app, U"aé€😀");
  press(app, {key(Key::Backspace), key(Key::Backspace)});
  EXPECT_EQ(app.popup.as_find()->query, "aé");
}

// --- quick open -------------------------------------------------------------

TEST_F(AppKeys, QuickOpenSelectionIsClamped) {
  App& s = app();
  press(s, {ctrl(U'p')});
  // Asks the popup afresh on each call, and may be used only while quick open is up: otherwise
  // as_quick_open gives null.
  auto sel = [&] { return s.popup.as_quick_open()->selected; };
  press(s, {key(Key::Up)});
  EXPECT_EQ(sel(), 0u);
  press(s, {key(Key::Down), key(Key::Down), key(Key::Down), key(Key::Down)});
  EXPECT_EQ(sel(), 2u);  // three files
  // These keys do not move the selection: Home would otherwise bring it to 0.
  press(s, {key(Key::PageDown), key(Key::Home)});
  EXPECT_EQ(sel(), 2u);
  // A changed query sets the selection back to the first result, from 2 to 0 here, since the old
  // index might lie past the new, shorter list.
  type(s, U"b");  // b.txt only
  EXPECT_EQ(s.popup.as_quick_open()->query, "b");
  EXPECT_EQ(sel(), 0u);
  // With one result Down has nowhere to go, and the Backspace that brings the longer list back
  // also starts at 0.
  press(s, {key(Key::Down), key(Key::Backspace)});
  EXPECT_EQ(sel(), 0u);
  press(s, {key(Key::Down), key(Key::Down), key(Key::Up)});
  EXPECT_EQ(sel(), 1u);
  type(s, U"zzz");
  EXPECT_EQ(sel(), 0u);
  // Nothing matches "zzz": Enter still closes the popup, but opens no tab.
  press(s, {key(Key::Enter)});
  EXPECT_TRUE(s.popup.is_none());
  EXPECT_EQ(s.tabs.size(), 1u);
}

TEST_F(AppKeys, QuickOpenEnterOpensTheSelectedResult) {
  App& s = app();
  // Starting from the explorer shows that opening a result brings the focus to the editor.
  s.focus = Focus::Explorer;
  press(s, {ctrl(U'p'), ch(U'.'), key(Key::Down), key(Key::Enter)});  // src/main.rs, a.txt, b.txt
  EXPECT_TRUE(s.popup.is_none());
  ASSERT_EQ(s.tabs.size(), 1u);  // a.txt was already open
  EXPECT_EQ(s.status, a.string());
  // Only src/main.rs has an m, so it is the first result and needs no arrow key.
  press(s, {ctrl(U'p'), ch(U'm'), key(Key::Enter)});
  ASSERT_EQ(s.tabs.size(), 2u);
  EXPECT_EQ(*buf().path, main_rs);
  EXPECT_EQ(s.focus, Focus::Editor);
  EXPECT_EQ(s.status, "src/main.rs");

  // Escape closes the popup without opening b.txt, although it was selected.
  press(s, {ctrl(U'p'), ch(U'b'), key(Key::Escape)});
  EXPECT_TRUE(s.popup.is_none());
  EXPECT_EQ(s.tabs.size(), 2u);
}

TEST(AppQuickOpenWithoutWorkspace, HasNoResults) {
  App app(std::string("/nonexistent-tessary-path"));
  press(app, {ctrl(U'p'), ch(U'a'), key(Key::Down)});
  // With no results there is no last index to stop at, so Down must leave 0 instead of counting
  // from an empty list.
  EXPECT_EQ(app.popup.as_quick_open()->selected, 0u);
  press(app, {key(Key::Enter)});
  EXPECT_TRUE(app.popup.is_none());
  EXPECT_TRUE(app.tabs.empty());
}

// --- overlays take every key ------------------------------------------------

TEST_F(AppKeys, OverlaysTypeCtrlLettersIntoTheQuery) {
  // Unsaved text makes a leak visible: a Ctrl+Q that got past the popup would arm the quit guard,
  // and a Ctrl+S would write the file.
  type(app(), U"!");
  ASSERT_TRUE(buf().modified());
  for (const KeyPress open : {ctrl(U'f'), ctrl(U'p')}) {
    press(app(), {open, ctrl(U'q'), ctrl(U'q'), ctrl(U's'), ctrl(U'w'), ctrl(U'f'), ctrl(U'p'),
                  key(Key::PageDown, CTRL), ctrl(U'b'), ctrl(U'e')});
    const std::string query =
        app().popup.as_find() ? app().popup.as_find()->query : app().popup.as_quick_open()->query;
    // Every Ctrl letter was typed in order; Ctrl+PageDown has no letter and leaves no trace,
    // neither in the query nor in the tabs.
    EXPECT_EQ(query, "qqswfpbe");
    EXPECT_FALSE(app().should_quit);
    EXPECT_FALSE(app().quit_armed);
    EXPECT_EQ(app().tabs.size(), 1u);
    EXPECT_TRUE(buf().modified());
    EXPECT_EQ(read_file(a), "alpha\n");
    EXPECT_TRUE(app().show_explorer);
    EXPECT_EQ(app().focus, Focus::Editor);
    press(app(), {key(Key::Escape)});
    EXPECT_TRUE(app().popup.is_none());
  }
}

// --- bracketed paste ----------------------------------------------------------

// Indented code with tabs and CRLF, as a terminal delivers a paste: into the
// editor exactly, as one undo step; into a one-line field, its first line.
TEST_F(AppKeys, PasteGoesInExactlyOrAsTheFirstLine) {
  const std::string code = "if x:\r\n\tif y:\r\n\t\tz()\r\n";
  App& s = app();
  // The cursor ends up on row 1, and the Enter is an undo step of its own that must survive the
  // undo of the paste.
  press(s, {key(Key::End), key(Key::Enter)});  // on an empty line after "alpha"
  const std::size_t depth = buf().undo_depth();
  app::handle_paste(s, code);
  // Tabs stay tabs and each CRLF counts as one line end. The last one opens an empty line, which
  // puts the cursor on row 4, column 0.
  EXPECT_EQ(lines_of(buf()), (std::vector<std::string>{"alpha", "if x:", "\tif y:", "\t\tz()", ""}));
  EXPECT_EQ(buf().cursor_row, 4u);
  EXPECT_EQ(buf().cursor_col, 0u);
  EXPECT_EQ(buf().undo_depth(), depth + 1);
  press(s, {ctrl(U'z')});
  EXPECT_EQ(lines_of(buf()), (std::vector<std::string>{"alpha", ""}));

  press(s, {ctrl(U'f')});
  // The line is cut before its CR, so no control character gets into the query.
  app::handle_paste(s, "pha\r\nignored");
  EXPECT_EQ(s.popup.as_find()->query, "pha");
  // After the undo the cursor was on row 1, so the search wrapped round to "alpha", where "pha"
  // starts at column 2.
  EXPECT_EQ(buf().cursor_row, 0u);  // found as if typed
  EXPECT_EQ(buf().cursor_col, 2u);
  press(s, {key(Key::Escape), ctrl(U'p')});
  app::handle_paste(s, "b.t\nxyz");
  EXPECT_EQ(s.popup.as_quick_open()->query, "b.t");
  press(s, {key(Key::Escape)});

  // The explorer takes no text; like a key, a paste disarms the quit guard.
  const std::string before = buf().contents();
  // The new line after "alpha" is still unsaved, so this warns and arms instead of quitting.
  press(s, {ctrl(U'q')});
  ASSERT_TRUE(s.quit_armed);
  s.focus = Focus::Explorer;
  // With the focus in the explorer the text is dropped, but the flag must still be cleared, or a
  // later Ctrl+Q would quit without a new warning.
  app::handle_paste(s, "zzz");
  EXPECT_FALSE(s.quit_armed);
  EXPECT_EQ(buf().contents(), before);
}

}  // namespace

// App as a state machine over real files in a temporary folder.
#include "app/app.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "fixture.hpp"

namespace {
using namespace app_test;
using app::App;
using app::Direction;
using app::Focus;

// --- construction -----------------------------------------------------------

TEST(AppConstruct, FolderBecomesWorkspaceWithoutTabs) {
  TempDir dir;
  dir.write("a.txt", "x\n");
  // The trailing slash matters: fs::path compares by elements and a final separator adds an empty
  // one, so the root has to be the argument as typed, not a tidied form of it. The status repeats
  // it with the slash too.
  const std::string arg = dir.path().string() + "/";
  App app(arg);
  ASSERT_TRUE(app.tree);
  EXPECT_EQ(app.tree->root, fs::path(arg));
  EXPECT_EQ(app.tree->entries.size(), 1u);
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.status, "Pasta aberta: " + arg);
  EXPECT_EQ(app.focus, Focus::Editor);
  EXPECT_TRUE(app.show_explorer);
  EXPECT_TRUE(app.popup.is_none());
  EXPECT_EQ(app.page_height, 1u);
}

TEST(AppConstruct, FolderLinkIsFollowed) {
  TempDir dir;
  dir.write("real/a.txt", "x\n");
  fs::create_directory_symlink(dir / "real", dir / "link");
  App app((dir / "link").string());
  // The message names the link the user asked for, not the folder it points to.
  ASSERT_TRUE(app.tree);
  EXPECT_EQ(app.status, "Pasta aberta: " + (dir / "link").string());
}

TEST(AppConstruct, FileOpensWithItsParentAsWorkspace) {
  TempDir dir;
  dir.write("src/main.rs", "fn main() {}\n");
  dir.write("src/lib.rs", "");
  App app((dir / "src/main.rs").string());
  ASSERT_TRUE(app.tree);
  EXPECT_EQ(app.tree->root, dir / "src");
  // The workspace is the file's folder, so lib.rs is listed beside main.rs although only main.rs
  // was asked for. The status below is relative to that folder, hence "main.rs" and not
  // "src/main.rs".
  EXPECT_EQ(app.tree->entries.size(), 2u);
  ASSERT_EQ(app.tabs.size(), 1u);
  EXPECT_EQ(app.active, 0u);
  EXPECT_EQ(app.tabs[0].line(0), "fn main() {}");
  EXPECT_EQ(app.focus, Focus::Editor);
  EXPECT_EQ(app.status, "main.rs");
}

TEST(AppConstruct, BareFileNameGivesAnEmptyWorkspace) {
  TempDir dir;
  dir.write("notes.txt", "hello\n");
  ChangeDir cd(dir.path());
  App app(std::string("notes.txt"));
  ASSERT_TRUE(app.tree);
  // A bare name has no parent part, so the root is an empty path and nothing is listed, although
  // the working folder does hold notes.txt. Compare the start without an argument, where the root
  // is the absolute working folder.
  EXPECT_EQ(app.tree->root, fs::path());
  EXPECT_TRUE(app.tree->entries.empty());
  ASSERT_EQ(app.tabs.size(), 1u);
  EXPECT_EQ(*app.tabs[0].path, fs::path("notes.txt"));
  EXPECT_EQ(app.status, "notes.txt");
}

TEST(AppConstruct, MissingOrEmptyPathHasNoWorkspace) {
  TempDir dir;
  for (const std::string& arg : {(dir / "nope/x.txt").string(), std::string(""), std::string("./nope//")}) {
    SCOPED_TRACE(arg);
    App app(arg);
    EXPECT_FALSE(app.tree);
    EXPECT_TRUE(app.tabs.empty());
    // The message must repeat the argument unchanged: "./nope//" keeps its dot and both slashes.
    EXPECT_EQ(app.status, "Caminho não encontrado: " + arg);
  }
}

TEST(AppConstruct, NoArgumentUsesTheWorkingFolder) {
  TempDir dir;
  dir.write("a.txt", "");
  ChangeDir cd(dir.path());
  App app;
  ASSERT_TRUE(app.tree);
  // Unlike a bare file name, a start without an argument resolves the working folder to an
  // absolute root, and it leaves the status blank instead of announcing the folder.
  EXPECT_EQ(app.tree->root, fs::current_path());
  EXPECT_TRUE(app.tree->root.is_absolute());
  EXPECT_EQ(app.tree->entries.size(), 1u);
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.status, "");
}

// --- open_file --------------------------------------------------------------

TEST(AppOpenFile, SamePathByComponentsActivatesTheOpenTab) {
  TempDir dir;
  const fs::path a = dir.write("a.txt", "a\n");
  dir.write("b.txt", "b\n");
  App app(dir.path().string());
  app.open_file(a);
  app.open_file(dir / "b.txt");
  ASSERT_EQ(app.tabs.size(), 2u);
  EXPECT_EQ(app.status, "b.txt");

  // Plain fs::path equality would tell the last two spellings from the first: a trailing slash
  // adds an empty element and "." is an element of its own. open_file has to see through both, or
  // a third tab would appear.
  for (const std::string& spelling : {a.string(), dir.path().string() + "//a.txt/", dir.path().string() + "/./a.txt"}) {
    SCOPED_TRACE(spelling);
    // Put back on b.txt and the explorer before each spelling, so that every pass proves the tab
    // and the focus were really moved.
    app.active = 1;
    app.focus = Focus::Explorer;
    app.open_file(spelling);
    EXPECT_EQ(app.tabs.size(), 2u);
    EXPECT_EQ(app.active, 0u);
    EXPECT_EQ(app.focus, Focus::Editor);
    EXPECT_EQ(app.status, spelling);  // the path as asked for, not as stored
  }
}

TEST(AppOpenFile, RelativeAndAbsoluteSpellingsAreDifferentTabs) {
  TempDir dir;
  dir.write("a.txt", "a\n");
  ChangeDir cd(dir.path());
  App app;
  // The two spellings name one file on disk, but tabs are matched by the path as written and not
  // by the file behind it, so a second tab opens.
  app.open_file("a.txt");
  app.open_file(dir / "a.txt");
  EXPECT_EQ(app.tabs.size(), 2u);
  EXPECT_EQ(app.active, 1u);
  EXPECT_EQ(app.status, "a.txt");
}

TEST(AppOpenFile, OpenTabIsReachedEvenAfterTheFileIsGone) {
  TempDir dir;
  const fs::path a = dir.write("a.txt", "a\n");
  dir.write("b.txt", "b\n");
  App app(dir.path().string());
  app.open_file(a);
  app.open_file(dir / "b.txt");
  // Reaching an open tab must not depend on the disk: the match has to come before any attempt to
  // read the file, which would now fail.
  fs::remove(a);
  app.open_file(a);
  EXPECT_EQ(app.active, 0u);
  // Going back to an open tab shows the path as given, here the whole one, while the first opening
  // showed it relative to the workspace.
  EXPECT_EQ(app.status, a.string());
}

TEST(AppOpenFile, SizeLimitIsInclusive) {
  TempDir dir;
  dir.write("exact.txt", "");
  dir.write("over.txt", "");
  fs::resize_file(dir / "exact.txt", 8388608);  // sparse: all NUL bytes, valid UTF-8
  // One byte over 8 * 1024 * 1024 = 8388608, the largest size still accepted.
  fs::resize_file(dir / "over.txt", 8388609);
  App app(dir.path().string());

  app.open_file(dir / "over.txt");
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.status, "Arquivo grande demais para abrir (limite 8 MB)");

  app.open_file(dir / "exact.txt");
  ASSERT_EQ(app.tabs.size(), 1u);
  // The NUL bytes hold no newline, so the whole file is a single line of 8388608 characters.
  EXPECT_EQ(app.tabs[0].line_len(0), 8388608u);
  EXPECT_EQ(app.status, "exact.txt");
}

TEST(AppOpenFile, FailuresKeepTheStateAndReportTheError) {
  TempDir dir;
  const fs::path good = dir.write("good.txt", "ok\n");
  // In UTF-8 the byte E9 opens a three-byte sequence, so a newline right after it makes the text
  // invalid.
  dir.write("bad.txt", "caf\xE9\n");
  dir.mkdir("folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // opening must not wait for a writer
  fs::create_symlink("/dev/zero", dir / "zero");          // endless, with size 0
  struct Case {
    fs::path path;
    std::string status;
  };
  // The system's own messages are looked up by error code, so the test holds whatever wording the
  // C library uses. A folder, a pipe and a device share one message because each is refused for
  // not being a regular file.
  const Case cases[] = {
      {dir / "missing.txt", "Erro ao abrir: " + std::generic_category().message(ENOENT)},
      {dir / "missing/deeper.txt", "Erro ao abrir: " + std::generic_category().message(ENOENT)},
      {dir / "bad.txt", "Erro ao abrir: stream did not contain valid UTF-8"},
      {dir / "folder", "Erro ao abrir: não é um arquivo comum"},
      {dir / "fifo", "Erro ao abrir: não é um arquivo comum"},
      {dir / "zero", "Erro ao abrir: não é um arquivo comum"},
  };
  App app(dir.path().string());
  // One good tab is opened first, so that each failure has a tab list and an active index it could
  // disturb.
  app.open_file(good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A successful open moves the focus to the editor; starting from the explorer shows that a
    // failed one does not.
    app.focus = Focus::Explorer;
    app.open_file(c.path);
    EXPECT_EQ(app.tabs.size(), 1u);
    EXPECT_EQ(app.active, 0u);
    EXPECT_EQ(app.focus, Focus::Explorer);
    EXPECT_EQ(app.status, c.status);
  }
  // As the start path, a pipe is refused the same way, its folder the workspace.
  App started((dir / "fifo").string());
  EXPECT_TRUE(started.tabs.empty());
  ASSERT_TRUE(started.tree);
  // The pipe exists, so its parent folder still becomes the workspace even though the pipe itself
  // is refused.
  EXPECT_EQ(started.tree->root, dir.path());
  EXPECT_EQ(started.status, "Erro ao abrir: não é um arquivo comum");
}

TEST(AppOpenFile, StatusShowsPathRelativeToWorkspaceOrWhole) {
  TempDir dir;
  dir.write("ws/sub/a.rs", "");
  const fs::path outside = dir.write("other/b.rs", "");
  // The workspace is ws, so other/b.rs lies outside it and has no relative form to show.
  App app((dir / "ws").string());
  app.open_file(dir / "ws/sub/a.rs");
  EXPECT_EQ(app.status, "sub/a.rs");
  app.open_file(outside);
  EXPECT_EQ(app.status, outside.string());
}

TEST(AppOpenFile, WithoutWorkspaceTheStatusIsKept) {
  TempDir dir;
  const fs::path a = dir.write("a.txt", "");
  // A start path that does not exist leaves the app without a tree. Files can still be opened, but
  // the message from the start then stays in place.
  App app((dir / "missing").string());
  ASSERT_FALSE(app.tree);
  app.open_file(a);
  EXPECT_EQ(app.tabs.size(), 1u);
  EXPECT_EQ(app.status, "Caminho não encontrado: " + (dir / "missing").string());
}

// --- save_active ------------------------------------------------------------

TEST(AppSave, NoTab) {
  TempDir dir;
  App app(dir.path().string());
  app.save_active();
  EXPECT_EQ(app.status, "Nenhum arquivo aberto");
}

TEST(AppSave, WritesTheActiveTab) {
  TempDir dir;
  // Mixed on purpose: a CRLF line end and a last line without a newline. Saving writes LF
  // throughout and ends the last line, so the edited file reads "!one\ntwo\n".
  const fs::path a = dir.write("a.txt", "one\r\ntwo");
  const fs::path b = dir.write("b.txt", "b\n");
  App app(dir.path().string());
  app.open_file(a);
  app.open_file(b);
  // Opening b.txt made it the active tab; going back to index 0 makes both the edit and the save
  // fall on a.txt, and b.txt must stay as it was.
  app.active = 0;
  app.tabs[0].insert_char(U'!');
  app.save_active();
  EXPECT_EQ(app.status, "Salvo: a.txt");
  EXPECT_EQ(read_file(a), "!one\ntwo\n");
  EXPECT_EQ(read_file(b), "b\n");
  EXPECT_FALSE(app.tabs[0].modified());
}

TEST(AppSave, FailureKeepsTheTabModified) {
  TempDir dir;
  const fs::path a = dir.write("sub/a.txt", "a\n");
  App app(a.string());
  app.tabs[0].insert_char(U'x');
  // Takes away the folder along with the file, so that the save cannot simply create the file
  // again.
  fs::remove_all(dir / "sub");
  app.save_active();
  EXPECT_TRUE(app.status.starts_with("Erro ao salvar: ")) << app.status;
  // Only the prefix is fixed; the reason after it may vary, but it must not be missing.
  EXPECT_GT(app.status.size(), std::string("Erro ao salvar: ").size());
  EXPECT_TRUE(app.tabs[0].modified());
}

// With SIGXFSZ ignored (as the program runs), a write past the file-size
// limit must come back as an ordinary save error instead of killing us.
TEST(AppSave, FileSizeLimitIsAnOrdinaryError) {
  TempDir dir;
  const fs::path a = dir.write("big.txt", "");
  App app(a.string());
  // 5000 bytes of text, well past the 1024-byte limit set below.
  for (int i = 0; i < 5000; ++i) app.tabs[0].insert_char(U'x');

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays where it was, so the process may raise
  // the soft one again afterwards without privileges.
  small.rlim_cur = 1024;
  // Must come before the limit takes hold: by default SIGXFSZ ends the process, and only when it
  // is ignored does write fail with EFBIG.
  auto* old_handler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  app.save_active();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);

  // Checked only once the old limit and handler are back, so that the test's own output is not
  // written under the small limit.
  EXPECT_EQ(app.status, "Erro ao salvar: " + std::generic_category().message(EFBIG));
  EXPECT_TRUE(app.tabs[0].modified());
  EXPECT_EQ(read_file(a), "");  // the old content survives the failed write
}

// --- close_active -----------------------------------------------------------

std::vector<std::string> tab_names(const App& app) {
  std::vector<std::string> out;
  for (const auto& t : app.tabs) out.push_back(t.display_name());
  return out;
}

// Three open tabs, a.txt, b.txt and c.txt at indexes 0 to 2. The last one opened, c.txt, is active
// when a test starts.
struct AppThreeTabs : ::testing::Test {
  TempDir dir;
  // Built from dir, so it must be declared after it: members are initialised in the order of
  // declaration.
  App app{dir.path().string()};
  void SetUp() override { open_three(app); }
  void open_three(App& a) {
    // Each file holds its own name as text. The files are written again on every call, so a test
    // may open the same three in a second App.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) a.open_file(dir.write(name, name));
  }
};

TEST_F(AppThreeTabs, CloseKeepsTheIndexOrStepsBackFromTheEnd) {
  struct Case {
    std::size_t close;
    std::size_t active;
    std::vector<std::string> left;
  };
  // The index stays and so lands on the tab to the right, unless it would run past the end.
  // Closing 0 leaves 0, now b.txt; closing 2 of three leaves two tabs, so it steps back to 1.
  const Case cases[] = {
      {2, 1, {"a.txt", "b.txt"}},
      {0, 0, {"b.txt", "c.txt"}},
      {1, 1, {"a.txt", "c.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.close);
    App fresh{dir.path().string()};
    open_three(fresh);
    fresh.active = c.close;
    fresh.focus = Focus::Explorer;
    fresh.close_active();
    EXPECT_EQ(tab_names(fresh), c.left);
    EXPECT_EQ(fresh.active, c.active);
    EXPECT_EQ(fresh.focus, Focus::Explorer);  // closing never moves the focus
  }
}

TEST_F(AppThreeTabs, ClosingEveryTabLeavesNone) {
  // Starting at 1, closing b.txt leaves index 1 on c.txt; closing that leaves only a.txt, so the
  // index drops to 0. This gives the order of the messages.
  app.active = 1;
  for (const char* expected : {"Fechado: b.txt", "Fechado: c.txt", "Fechado: a.txt"}) {
    app.close_active();
    EXPECT_EQ(app.status, expected);
  }
  EXPECT_TRUE(app.tabs.empty());
  EXPECT_EQ(app.active, 0u);
  // With no tab left, closing is silent: the marker must survive.
  app.status = "before";
  app.close_active();
  EXPECT_EQ(app.status, "before");
}

TEST_F(AppThreeTabs, ModifiedTabIsNotClosed) {
  app.active = 1;
  app.tabs[1].insert_char(U'x');
  app.close_active();
  EXPECT_EQ(app.tabs.size(), 3u);
  EXPECT_EQ(app.active, 1u);
  EXPECT_EQ(app.status, "Arquivo modificado: salve (Ctrl+S) antes de fechar");
}

TEST_F(AppThreeTabs, UndoAfterSaveCountsAsModified) {
  // The active tab, which here is c.txt. The reference holds because no tab is added or removed:
  // the only close below is refused.
  auto& b = app.tabs[app.active];
  b.insert_char(U'x');
  app.save_active();
  // The text is back to what was first opened, but the disk now holds the saved "x", so closing
  // would lose the difference.
  ASSERT_TRUE(b.undo());
  app.close_active();
  EXPECT_EQ(app.status, "Arquivo modificado: salve (Ctrl+S) antes de fechar");
  EXPECT_EQ(app.tabs.size(), 3u);
}

TEST_F(AppThreeTabs, TabsCycleBothWays) {
  // The walk starts on the last tab, so the very first step wraps to 0. It ends on 0, which makes
  // the first step backward wrap to 2.
  const std::size_t forward[] = {0, 1, 2, 0};
  for (std::size_t want : forward) {
    app.next_tab();
    EXPECT_EQ(app.active, want);
  }
  const std::size_t backward[] = {2, 1, 0, 2};
  for (std::size_t want : backward) {
    app.previous_tab();
    EXPECT_EQ(app.active, want);
  }
}

TEST(AppTabs, FewerThanTwoTabsDoNotCycle) {
  TempDir dir;
  App app(dir.write("a.txt", "").string());
  app.status = "kept";
  // With a single tab both directions must leave the index and the status alone.
  app.next_tab();
  app.previous_tab();
  EXPECT_EQ(app.active, 0u);
  EXPECT_EQ(app.status, "kept");
}

// --- request_quit, toggles --------------------------------------------------

TEST(AppQuit, GuardOnlyWithModifiedTabs) {
  TempDir dir;
  App app(dir.write("a.txt", "").string());
  app.request_quit(false);
  EXPECT_TRUE(app.should_quit);

  App dirty(dir.write("b.txt", "").string());
  dirty.tabs[0].insert_char(U'x');
  dirty.status = "";
  // The argument tells whether the warning was already given: false with unsaved text arms the
  // guard and warns, true quits in spite of it.
  dirty.request_quit(false);
  EXPECT_FALSE(dirty.should_quit);
  EXPECT_TRUE(dirty.quit_armed);
  EXPECT_EQ(dirty.status,
            "Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo para sair mesmo assim");
  dirty.request_quit(true);
  EXPECT_TRUE(dirty.should_quit);
}

TEST(AppToggles, ExplorerAndFocus) {
  // A path that does not exist gives an app without tree or tabs; the toggles must work without
  // either.
  App app(std::string("/nonexistent-folder-for-toggles"));
  // Hiding the explorer takes the focus away from it; showing it does not give it back.
  app.focus = Focus::Explorer;
  app.toggle_explorer();
  EXPECT_FALSE(app.show_explorer);
  EXPECT_EQ(app.focus, Focus::Editor);
  app.toggle_focus();
  EXPECT_EQ(app.focus, Focus::Editor);  // nowhere to go while hidden
  app.toggle_explorer();
  EXPECT_TRUE(app.show_explorer);
  EXPECT_EQ(app.focus, Focus::Editor);
  app.toggle_focus();
  EXPECT_EQ(app.focus, Focus::Explorer);
  app.toggle_focus();
  EXPECT_EQ(app.focus, Focus::Editor);
  // Hiding while the editor has the focus keeps it there.
  app.toggle_explorer();
  EXPECT_EQ(app.focus, Focus::Editor);
}

// --- find -------------------------------------------------------------------

struct FindCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters and
  // digits.
  const char* name;
  std::string text;
  // Where the cursor starts; columns count characters, not bytes.
  std::size_t row, col;
  std::string query;
  Direction direction;
  bool found;
  // Where the cursor ends up, read only when found is true; otherwise it has to stay at row and
  // col.
  std::size_t to_row, to_col;
};

class AppFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(AppFind, MovesToTheMatchOrReports) {
  const FindCase& c = GetParam();
  App app(std::string("/nonexistent-folder-for-find"));
  // Made from memory, so nothing is read from disk; the path is just a name.
  app.tabs.push_back(buffer::Buffer::from_text(c.text, fs::path("t.txt")));
  app.tabs[0].cursor_row = c.row;
  app.tabs[0].cursor_col = c.col;
  app.popup.state = app::Popup::Find{c.query};
  // A marker: a successful find leaves the status alone, and only a failed one replaces it.
  app.status = "earlier";
  app.find(c.direction);
  if (c.found) {
    EXPECT_EQ(app.tabs[0].cursor_row, c.to_row);
    EXPECT_EQ(app.tabs[0].cursor_col, c.to_col);
    EXPECT_EQ(app.status, "earlier");
  } else {
    EXPECT_EQ(app.tabs[0].cursor_row, c.row);
    EXPECT_EQ(app.tabs[0].cursor_col, c.col);
    EXPECT_EQ(app.status, "Nenhuma ocorrência encontrada");
  }
}

constexpr auto F = Direction::Forward;
constexpr auto B = Direction::Backward;

// Forward looks behind the cursor on its row and then through the other rows, wrapping, but does
// not return to the start of the cursor's row: in "ab xx" from column 3, "ab" is not found. The
// step is one character, not one match, so "aa" in "aaaa" moves from 0 to 1. The capital İ
// lower-cases to two characters: in "İİx" the x sits at 4 in the lowered text and has to map back
// to column 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppFind,
    ::testing::Values(
        FindCase{"NextRow", "foo\nbar foo\n", 0, 0, "foo", F, true, 1, 4},
        FindCase{"WrapsPastTheEnd", "foo\nbar\nfoo\n", 2, 0, "foo", F, true, 0, 0},
        FindCase{"SkipsTheMatchAtTheCursor", "x abc y\n", 0, 2, "abc", F, false, 0, 0},
        FindCase{"EarlierOnCursorRowIsNotFoundForward", "ab xx\nzz\n", 0, 3, "ab", F, false, 0, 0},
        FindCase{"LaterOnCursorRow", "ab ab\n", 0, 0, "ab", F, true, 0, 3},
        FindCase{"Overlapping", "aaaa\n", 0, 0, "aa", F, true, 0, 1},
        FindCase{"BackwardOnCursorRow", "ab ab ab\n", 0, 6, "ab", B, true, 0, 3},
        FindCase{"BackwardSkipsTheCursor", "ab\n", 0, 0, "ab", B, false, 0, 0},
        FindCase{"BackwardWrapsToTheEnd", "x\nab ab\n", 0, 0, "ab", B, true, 1, 3},
        FindCase{"BackwardLastOfPreviousRow", "aaa\nx\n", 1, 0, "aa", B, true, 0, 1},
        FindCase{"UpperQueryLowerText", "x abc\n", 0, 0, "ABC", F, true, 0, 2},
        FindCase{"MixedCaseText", "x AbC\n", 0, 0, "abc", F, true, 0, 2},
        FindCase{"ColumnsCountCharacters", "éé ß x\n", 0, 0, "x", F, true, 0, 5},
        // Query and text are lower-cased alike, as whole texts, so a query
        // typed as the text stands finds it, and columns map back across
        // characters whose lower case is longer.
        FindCase{"DottedCapitalIFindsItself", "xİ\n", 0, 0, "İ", F, true, 0, 1},
        FindCase{"DottedCapitalIWord", "a\nvisit İstanbul\n", 0, 0, "İstanbul", F, true, 1, 6},
        FindCase{"ColumnsAfterLongerLowerCase", "İİx\n", 0, 0, "x", F, true, 0, 2},
        FindCase{"BackwardAcrossLongerLowerCase", "İxİx\n", 0, 3, "x", B, true, 0, 1},
        FindCase{"ForwardPastTheCursorAfterLongerLowerCase", "İxİx\n", 0, 1, "x", F, true, 0, 3},
        FindCase{"GreekWordFindsItself", "ab\nΣΊΣΥΦΟΣ\n", 0, 0, "ΣΊΣΥΦΟΣ", F, true, 1, 0},
        FindCase{"FinalSigmaQueryInUpperText", "ab\nΣΊΣΥΦΟΣ\n", 0, 0, "ΦΟΣ", F, true, 1, 4},
        FindCase{"FinalSigmaQueryInLowerText", "ab\nσίσυφος\n", 0, 0, "ΦΟΣ", F, true, 1, 4},
        // Cut from inside a word, the query ends in a sigma that the word
        // does not end in: still found.
        FindCase{"SigmaEndingAQueryCutFromAWord", "ab\nΣΊΣΥΦΟΣ\n", 0, 0, "ΣΊΣ", F, true, 1, 0},
        FindCase{"DottedCapitalITextMapsToI", "xİ\n", 0, 0, "i", F, true, 0, 1},
        FindCase{"KelvinSignTextMapsToK", "ab\nxK\n", 0, 0, "k", F, true, 1, 1},
        FindCase{"AccentedQueryInAsciiText", "e x\n", 0, 0, "É", F, false, 0, 0},
        FindCase{"BackwardInAsciiRowBeforeNonAscii", "Ab ab\né\n", 1, 0, "AB", B, true, 0, 3},
        FindCase{"FinalSigmaInQuery", "ΟΔΟΣ\n", 0, 0, "ΟΣ", F, true, 0, 2},
        FindCase{"NeedleLongerThanEveryRow", "ab\nc\n", 0, 0, "abc", F, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppFindGuard, DoesNothingWithoutQueryBarOrTab) {
  App app(std::string("/nonexistent-folder-for-find"));
  app.status = "s";
  app.popup.state = app::Popup::Find{"x"};
  app.find(F);  // no tab
  app.tabs.push_back(buffer::Buffer::from_text("abc x\n", fs::path("t.txt")));
  app.popup.state = app::Popup::Find{""};
  app.find(F);
  // The quick-open query also occurs in the text, but find takes its query only from the find bar.
  app.popup.state = app::Popup::QuickOpen{"x", 0};
  app.find(F);
  // Not even the "no match" message may appear, and the cursor must not have gone to the x at
  // column 4.
  EXPECT_EQ(app.status, "s");
  EXPECT_EQ(app.tabs[0].cursor_col, 0u);
}

// --- grammar name -----------------------------------------------------------

TEST(AppSyntaxName, FollowsTheActiveTabsExtension) {
  TempDir dir;
  App app(dir.path().string());
  // The extension is matched without regard to case, so .PY is Python. ".bashrc" is a name with a
  // leading dot and no extension, and like Makefile it falls back to plain text.
  const std::pair<const char*, const char*> cases[] = {
      {"main.rs", "Rust"}, {"SCRIPT.PY", "Python"}, {"Makefile", "Plain Text"}, {".bashrc", "Plain Text"}};
  for (const auto& [name, grammar] : cases) {
    SCOPED_TRACE(name);
    // Each file opened becomes the active tab, so the name asked for next belongs to it.
    app.open_file(dir.write(name, ""));
    EXPECT_EQ(app.active_syntax_name(), grammar);
  }
}

}  // namespace

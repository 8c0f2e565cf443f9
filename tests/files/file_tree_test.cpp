/*
 * The tests build real folders on disk, scan them into a FileTree and compare the result with
 * literal lists of root-relative names. Two helpers do the flattening: one shows the whole scan in
 * order and checks the invariants of its rows, the other shows only what is left once collapsed
 * folders hide their contents. The scan tests cover name filtering, sorting, the depth and row
 * limits, links, unreadable items and the spelling of the root. The FileTreeState tests start from
 * one small fixed layout, and their step tables run on a single tree, so a step depends on the
 * state left by the steps before it.
 */
#include "files/file_tree.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/quick_open.hpp"
#include "workspace_fixture.hpp"

using files::FileTree;
using files_test::Unlistable;
using files_test::Workspace;
namespace fs = std::filesystem;

namespace {

// Each row as its root-relative path, with "/" after folders. Also checks that
// every row begins with the root and that depth follows the nesting.
std::vector<std::string> rows(const FileTree& tree) {
  std::vector<std::string> out;
  for (const auto& e : tree.entries) {
    // The display path has no trailing slash even for a folder, so its slashes count the folders
    // above the row: "src/main.rs" has one and must have depth 1.
    const std::string shown = tree.display_path(e.path);
    EXPECT_TRUE(e.path.native().starts_with(tree.root.native())) << e.path;
    EXPECT_EQ(e.depth, static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '/')))
        << shown;
    // The folder mark goes on only after the depth check; counted as well, it would make a
    // top-level "src/" look one level deep.
    out.push_back(shown + (e.is_folder ? "/" : ""));
  }
  return out;
}

// visible_rows() yields indices into entries, so they are looked up there. Folders get no "/"
// here, unlike in rows(), and the expected lists are spelled to match.
std::vector<std::string> visible(const FileTree& tree) {
  std::vector<std::string> out;
  for (std::size_t i : tree.visible_rows()) out.push_back(tree.display_path(tree.entries[i].path));
  return out;
}

// Padding to four digits makes byte order agree with number order: "f0009" sorts before "f0010",
// whereas the unpadded "file10" sorts before "file2". The row limit tests rely on this to work out
// which name comes last.
std::string numbered(const char* prefix, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%04d", prefix, n);
  return buf;
}

// The working directory belongs to the whole process, so it must be put back for later tests.
// Declare the guard after the Workspace: locals are destroyed in reverse order, so the process
// leaves the folder before it is removed.
struct CwdGuard {
  fs::path saved = fs::current_path();
  ~CwdGuard() { fs::current_path(saved); }
};

}  // namespace

// The two names match whole and case-sensitively, so neither "Target" nor "targets" is caught, and
// a dot counts only at the start: "my.target" stays.
TEST(ListedName, DotNamesAndTwoExactNamesAreLeftOut) {
  const std::pair<const char*, bool> cases[] = {
      {".git", false},       {".env", false},         {"target", false},
      {"node_modules", false}, {"Target", true},       {"NODE_MODULES", true},
      {"targets", true},     {"my.target", true},     {"src", true},
  };
  for (const auto& [name, listed] : cases) EXPECT_EQ(files::is_listed_name(name), listed) << name;
}

TEST(FileTreeScan, LeavesOutNamesAndOrdersFoldersFirstByLowerCasedBytes) {
  Workspace ws;
  // Names such as "target/" and "Target/" live side by side, so this needs a case-sensitive file
  // system. "src/target" is a plain file, which shows that the filter also applies to files and
  // below the top level.
  for (const char* p : {".git/config", ".vscode/", "target/debug/", "node_modules/x/y.js", ".env",
                        "b/", "A/inner.txt", "src/main.rs", "src/target", "src/.hidden", "Target/",
                        "Node_modules/pkg.json", "a.txt", "B.txt", "_notes", "file10", "file2",
                        "NODE_MODULES", "zeta", "éclair.md", "éa.md", "ib.txt", "İa.txt"})
    ws.add(p);

  // "İ" lower-cases to "i" plus a combining dot, so "İa" sorts after "ib";
  // "_" sorts before letters only once upper case is gone; "é" after "z".
  const std::vector<std::string> expected = {
      "A/", "A/inner.txt", "b/", "Node_modules/", "Node_modules/pkg.json", "src/", "src/main.rs",
      "Target/", "_notes", "a.txt", "B.txt", "file10", "file2", "ib.txt", "İa.txt", "NODE_MODULES",
      "zeta", "éa.md", "éclair.md"};
  const FileTree tree(ws.root());
  EXPECT_EQ(rows(tree), expected);
  EXPECT_EQ(tree.root, ws.root());
  EXPECT_TRUE(tree.collapsed.empty());
  EXPECT_EQ(tree.selected, 0u);
  EXPECT_EQ(tree.scroll, 0u);
}

TEST(FileTreeScan, NamesEqualWhenLowerCasedKeepTheListingOrder) {
  // All 32 spellings of "abcde": enough that an unstable sort would shuffle them.
  Workspace ws;
  // Bit i of the mask turns letter i into upper case: mask 5 has bits 0 and 2 set and gives
  // "AbCde".
  for (int mask = 0; mask < 32; ++mask) {
    std::string name = "abcde";
    for (int i = 0; i < 5; ++i)
      if (mask & (1 << i)) name[i] = static_cast<char>(name[i] - 'a' + 'A');
    ws.add(name);
  }
  std::vector<std::string> listed;
  // Listing order is up to the file system, so it is read here instead of being written down. The
  // folder doesn't change between this listing and the scan, which is expected to meet the names
  // in the same order.
  for (const auto& item : fs::directory_iterator(ws.root())) listed.push_back(item.path().filename());
  EXPECT_EQ(rows(FileTree(ws.root())), listed);
}

TEST(FileTreeScan, DepthStopsAtTenWithTheDeepestFolderEmpty) {
  Workspace ws;
  std::string chain;
  for (int i = 1; i <= 15; ++i) {
    chain += 'd';
    chain += std::to_string(i);
    chain += '/';
  }
  ws.add(chain + "leaf.txt");

  const FileTree tree(ws.root());
  // d1 has depth 0, so d11 has depth 10 and is row eleven. It is listed but not opened, which
  // leaves out d12 and everything under it.
  ASSERT_EQ(tree.entries.size(), 11u);
  EXPECT_EQ(tree.entries.back().depth, 10u);
  EXPECT_TRUE(tree.entries.back().is_folder);
  EXPECT_EQ(tree.entries.back().path.filename(), "d11");
  // Quick open searches the scanned rows, not the disk, so a file below the depth limit can't be
  // found.
  EXPECT_TRUE(files::quick_open_matches(tree, "leaf").empty());
}

TEST(FileTreeScan, FollowsFolderLinksUntilALimitEndsTheLoop) {
  {
    // a/up points back at the workspace: followed until depth 10.
    Workspace ws;
    ws.add("a/");
    // A relative link target is resolved from the folder holding the link, so ".." inside a/ is
    // the workspace root.
    ws.link("a/up", "..");
    const FileTree tree(ws.root());
    // Every folder on this path holds a single item, so row index and depth are equal: "a" at even
    // depths, "up" at odd ones.
    ASSERT_EQ(tree.entries.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
      EXPECT_EQ(tree.entries[i].depth, i);
      EXPECT_TRUE(tree.entries[i].is_folder);
      EXPECT_EQ(tree.entries[i].path.filename(), i % 2 ? "up" : "a");
    }
  }
  {
    // A self link with 400 files beside it: the 4000 rows run out while the
    // scan climbs back out of the loop, inside the files at depth 1.
    Workspace ws;
    for (int i = 0; i < 400; ++i) ws.add(numbered("f", i));
    ws.link("self", ".");
    const FileTree tree(ws.root());
    ASSERT_EQ(tree.entries.size(), files::MAX_ENTRIES);
    EXPECT_EQ(tree.entries[10].depth, 10u);
    // The files beside the depth-10 folder come next, still at depth 10.
    EXPECT_EQ(tree.display_path(tree.entries[11].path),
              "self/self/self/self/self/self/self/self/self/self/f0000");
    EXPECT_EQ(tree.entries[11].depth, 10u);
    // Eleven "self" rows come first, then 400 files at each depth from 10 down to 2, which makes
    // 11 + 3600 = 3611 rows. The remaining 389 go to depth 1 and end at f0388.
    EXPECT_EQ(tree.display_path(tree.entries.back().path), "self/f0388");
    EXPECT_EQ(tree.entries.back().depth, 1u);
  }
}

TEST(FileTreeScan, StopsAtExactlyTheFirst4000RowsOfThePreOrder) {
  Workspace ws;
  for (int d = 0; d < 3; ++d)
    for (int i = 0; i < 1500; ++i) ws.add(numbered(d == 0 ? "d0/f" : d == 1 ? "d1/f" : "d2/f", i));
  ws.add("root.txt");

  const FileTree tree(ws.root());
  const auto r = rows(tree);
  ASSERT_EQ(r.size(), files::MAX_ENTRIES);
  EXPECT_EQ(r[1501], "d1/");
  EXPECT_EQ(r[3002], "d2/");
  // Each folder takes 1501 rows with its own, so d2/ is row 3002 and 997 rows are left for its
  // files, f0000 to f0996. root.txt sorts after the folders and is never reached.
  EXPECT_EQ(r.back(), "d2/f0996");
  EXPECT_EQ(std::count(r.begin(), r.end(), "root.txt"), 0);
}

TEST(FileTreeScan, UnreadableItems) {
  Workspace ws;
  for (const char* p : {"a.txt", "locked/inside.txt", "open/x.txt"}) ws.add(p);
  ws.link("dangling", "missing");
  ws.link("linked", "open");

  {
    // The inner scope matters: the lock must give the permissions back before the next block locks
    // the root and before the workspace is deleted.
    const Unlistable lock(ws.root() / "locked");
    if (!lock.works()) GTEST_SKIP() << "no way to make a folder unreadable here";
    const FileTree tree(ws.root());
    // A folder we cannot list stays a row of its own; a link whose target
    // is missing has no metadata and counts as a file.
    EXPECT_EQ(rows(tree), (std::vector<std::string>{"linked/", "linked/x.txt", "locked/", "open/",
                                                    "open/x.txt", "a.txt", "dangling"}));
  }
  {
    const Unlistable lock(ws.root());
    ASSERT_TRUE(lock.works());
    EXPECT_TRUE(FileTree(ws.root()).entries.empty());
  }
}

TEST(FileTreeScan, RootThatCannotBeListedGivesAnInertEmptyTree) {
  Workspace ws;
  ws.add("file.txt");
  // The three roots fail in different ways: a missing path, a file where a folder is needed, and
  // an empty path.
  for (const fs::path& root : {ws.root() / "gone", ws.root() / "file.txt", fs::path()}) {
    FileTree tree(root);
    EXPECT_EQ(tree.root, root);
    EXPECT_TRUE(tree.entries.empty()) << root;
    EXPECT_TRUE(tree.visible_rows().empty());
    // With no rows there is no last index to clamp to, and an unsigned count minus one would wrap,
    // so the selection has to stay at 0.
    tree.move_selection(1);
    EXPECT_EQ(tree.selected, 0u);
    EXPECT_EQ(tree.selected_entry(), std::nullopt);
    tree.toggle_selected();
    EXPECT_TRUE(tree.collapsed.empty());
    // An empty query matches any file, so an empty result here comes from having no rows.
    EXPECT_TRUE(files::quick_open_matches(tree, "").empty());
  }
}

TEST(FileTreeScan, InvalidUtf8NameIsShownSortedAndMatchedWithReplacement) {
  Workspace ws;
  for (const char* p : {"bad.txt", "bad\xFF.txt", "bae.txt"}) ws.add(p);
  const FileTree tree(ws.root());
  // U+FFFD is EF BF BD: after "." and before "e".
  EXPECT_EQ(rows(tree), (std::vector<std::string>{"bad.txt", "bad\xEF\xBF\xBD.txt", "bae.txt"}));
  EXPECT_EQ(tree.entries[1].path.filename().native(), "bad\xFF.txt");  // still opens the file
  // The query gets the same replacement as the names: the stray byte in the second one becomes
  // U+FFFD and so matches. The result still carries the path with the original byte.
  for (const char* query : {"\xEF\xBF\xBD", "d\xFF"})
    EXPECT_EQ(files::quick_open_matches(tree, query), std::vector<fs::path>{tree.entries[1].path});
}

TEST(FileTreeScan, RootIsKeptAsGivenAndRowsBeginWithIt) {
  Workspace ws;
  ws.add("src/main.rs");
  ws.add("top.txt");
  const std::vector<std::string> expected = {"src/", "src/main.rs", "top.txt"};

  const CwdGuard cwd;
  const fs::path relative = fs::relative(ws.root(), cwd.saved);
  ASSERT_TRUE(relative.is_relative());
  for (const fs::path& root : {ws.root(), fs::path(ws.root().native() + "/"),
                               fs::path(ws.root().parent_path().native() + "//" +
                                        ws.root().filename().native()),
                               relative}) {
    const FileTree tree(root);
    // Path equality compares components and would accept a doubled slash as equal, so the native
    // strings are compared to prove that the spelling is kept.
    EXPECT_EQ(tree.root.native(), root.native());
    EXPECT_EQ(rows(tree), expected) << root;
  }
  fs::current_path(ws.root());
  const FileTree dot(".");
  EXPECT_EQ(dot.entries[1].path.native(), "./src/main.rs");
  EXPECT_EQ(rows(dot), expected);
}

class FileTreeState : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so changes never carry over. The scan gives
  // nine rows, with "docs" at index 0, "src" at 2 and "top.txt" at 8; the tests below use these
  // positions.
  void SetUp() override {
    for (const char* p : {"docs/d.md", "src/a/b/y.rs", "src/a/x.rs", "src/main.rs", "top.txt"})
      ws.add(p);
  }
  Workspace ws;
};

TEST_F(FileTreeState, CollapsingHidesEverythingBelowAndInnerStateSurvives) {
  FileTree tree(ws.root());
  const std::vector<std::string> all = {"docs", "docs/d.md", "src", "src/a", "src/a/b",
                                        "src/a/b/y.rs", "src/a/x.rs", "src/main.rs", "top.txt"};
  ASSERT_EQ(visible(tree), all);

  struct Step {
    fs::path toggle;
    std::vector<std::string> shown;
  };
  const fs::path r = ws.root();
  const Step steps[] = {
      {r / "src/a", {"docs", "docs/d.md", "src", "src/a", "src/main.rs", "top.txt"}},
      {r / "src", {"docs", "docs/d.md", "src", "top.txt"}},
      {r / "src", {"docs", "docs/d.md", "src", "src/a", "src/main.rs", "top.txt"}},
      // Spelled differently, still the same folder.
      {fs::path(r.native() + "//src/./a/"), all},
      {r / "docs/d.md", all},  // not a folder of any row: hides nothing
      {r.parent_path(), all},  // above the root, where the upward walk has stopped
      // The upward walk checks the root itself before stopping there.
      {r, {}},
  };
  for (const auto& step : steps) {
    // A toggle adds the folder to the collapsed set or takes it out again. Reopening src therefore
    // still hides what is under src/a, which was collapsed on its own earlier.
    tree.toggle_collapsed(step.toggle);
    EXPECT_EQ(visible(tree), step.shown) << step.toggle;
  }
  // The last three toggles were made once each and remain in the set, while src/a was removed
  // through its other spelling. Lookups ignore such spelling differences too, here a trailing
  // slash.
  EXPECT_TRUE(tree.is_collapsed(r.native() + "/"));
  EXPECT_TRUE(tree.is_collapsed(r / "docs/d.md"));
  EXPECT_FALSE(tree.is_collapsed(r / "src/a"));
}

TEST_F(FileTreeState, RowsEditedAfterTheScanAreJudgedByTheirOwnPaths) {
  // The fields are public; whatever is in them is what counts.
  FileTree tree(ws.root());
  tree.toggle_collapsed(ws.root() / "src");
  // The row keeps its place at the end and its depth of 0; only its path now lies under the
  // collapsed src, and that is enough to hide it.
  tree.entries.back().path = ws.root() / "src/top.txt";
  EXPECT_EQ(visible(tree), (std::vector<std::string>{"docs", "docs/d.md", "src"}));
  EXPECT_EQ(files::quick_open_matches(tree, "srctop"),
            std::vector<fs::path>{ws.root() / "src/top.txt"});
  // Even without a row for src, its contents stay hidden, because the check looks at the folders
  // in a row's path and not at the rows before it.
  tree.entries.erase(tree.entries.begin() + 2);  // the "src" row
  EXPECT_EQ(visible(tree), (std::vector<std::string>{"docs", "docs/d.md"}));
}

TEST_F(FileTreeState, SelectionMovesWithinTheVisibleRowsAndTogglesFolders) {
  FileTree tree(ws.root());
  const auto selected_name = [&] {
    const auto e = tree.selected_entry();
    return e ? tree.display_path(e->path) : std::string("(none)");
  };
  struct Step {
    const char* action;  // "move" with `step`, "toggle" (toggle_selected) or "collapse src"
    std::ptrdiff_t step;
    // An index into the visible rows, not into entries: with src collapsed, 3 is "top.txt", whose
    // entry index is 8.
    std::size_t selected;
    std::string entry;
    std::size_t visible;
  };
  // The step is added to the old index and the sum is then clamped: after the collapse, 8 - 1 = 7
  // becomes 3, the last of four rows. Clamping first would give 2. The PTRDIFF_MIN and PTRDIFF_MAX
  // steps check that huge moves stop at the ends instead of overflowing.
  const Step steps[] = {
      {"move", -1, 0, "docs", 9},
      {"move", 1, 1, "docs/d.md", 9},
      {"toggle", 0, 1, "docs/d.md", 9},  // a file: nothing happens
      {"move", 100, 8, "top.txt", 9},
      {"move", 1, 8, "top.txt", 9},
      {"collapse src", 0, 8, "(none)", 4},  // selection now past the end
      {"move", -1, 3, "top.txt", 4},
      {"move", PTRDIFF_MIN, 0, "docs", 4},
      {"move", 2, 2, "src", 4},
      {"toggle", 0, 2, "src", 9},  // expands and stays on the folder
      {"toggle", 0, 2, "src", 4},
      {"move", PTRDIFF_MAX, 3, "top.txt", 4},
  };
  for (const auto& s : steps) {
    const std::string action = s.action;
    if (action == "move") tree.move_selection(s.step);
    if (action == "toggle") tree.toggle_selected();
    // Collapses by path, past the selection, so the selected index is left as it was until the
    // next move.
    if (action == "collapse src") tree.toggle_collapsed(ws.root() / "src");
    EXPECT_EQ(tree.selected, s.selected) << action << " " << s.step;
    EXPECT_EQ(selected_name(), s.entry) << action << " " << s.step;
    EXPECT_EQ(tree.visible_rows().size(), s.visible) << action << " " << s.step;
  }
}

TEST_F(FileTreeState, DisplayPathIsRelativeOnlyBelowTheRoot) {
  const FileTree tree(ws.root());
  const std::string r = ws.root().native();
  // Most of these paths don't exist on disk; the answer depends on comparing path components
  // alone. A path outside the root comes back in full, and the root itself gives an empty string.
  const std::pair<fs::path, std::string> cases[] = {
      {ws.root() / "src/main.rs", "src/main.rs"},
      {ws.root(), ""},
      {r + "//src/./main.rs", "src/main.rs"},
      {r + "-other/x.txt", r + "-other/x.txt"},  // shares the text, not the component
      {"src/main.rs", "src/main.rs"},            // relative: never under an absolute root
      {"/etc/hosts", "/etc/hosts"},
      {ws.root() / "bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const auto& [path, shown] : cases) EXPECT_EQ(tree.display_path(path), shown) << path;
}

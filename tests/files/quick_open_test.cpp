#include "files/quick_open.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace_fixture.hpp"

using files::FileTree;
using files::quick_open_matches;
using files_test::Workspace;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> shown(const FileTree& tree, const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(tree.display_path(p));
  return out;
}

}  // namespace

TEST(QuickOpen, InOrderCaseInsensitiveMatchInTreeOrder) {
  Workspace ws;
  for (const char* p : {"README.md", "Main.RS", "src/main.rs", "src/lib/util.rs", "docs/guide.md",
                        "İstanbul.md", "ΟΔΟΣ", "ΟΔΟΣ.txt", "node_modules/hidden.js",
                        ".config/x.rs"})
    ws.add(p);
  FileTree tree(ws.root());

  using Names = std::vector<std::string>;
  const std::pair<const char*, Names> cases[] = {
      // Files in subfolders first: the tree's own order, nothing re-sorted.
      {"", {"docs/guide.md", "src/lib/util.rs", "src/main.rs", "İstanbul.md", "Main.RS",
            "README.md", "ΟΔΟΣ", "ΟΔΟΣ.txt"}},
      {"MAIN", {"src/main.rs", "Main.RS"}},
      {"mr", {"src/main.rs", "Main.RS"}},
      {"rm", {"src/main.rs", "README.md"}},  // "r" of "src", then "m"
      {"sm", {"docs/guide.md", "src/main.rs", "İstanbul.md"}},
      {"lib", {"src/lib/util.rs"}},  // the folder itself is never offered
      {"src/m", {"src/main.rs"}},
      {"src\\m", {}},
      // Full mappings: "İ" becomes "i" and a combining dot on both sides.
      {"İST", {"İstanbul.md"}},
      // The query is lower-cased on its own: its last sigma is final, while
      // the "Σ" before ".txt" is not (the dot does not end the word).
      {"ΟΔΟΣ", {"ΟΔΟΣ"}},
      {"οδοσ", {"ΟΔΟΣ.txt"}},
      {"hidden", {}},
      {"x.rs", {}},
      {"docs/guide.md/x", {}},
  };
  const auto check_all = [&](const char* label) {
    for (const auto& [query, expected] : cases)
      EXPECT_EQ(shown(tree, quick_open_matches(tree, query)), expected) << label << " " << query;
  };
  check_all("expanded");
  // Collapsed folders hide rows from the explorer, never from quick open.
  for (const auto& e : tree.entries)
    if (e.is_folder) tree.toggle_collapsed(e.path);
  check_all("collapsed");

  EXPECT_EQ(quick_open_matches(tree, "main").front(), ws.root() / "src" / "main.rs");
}

TEST(QuickOpen, KeepsTheFirst200Matches) {
  Workspace ws;
  char name[32];
  for (int i = 0; i < 250; ++i) {
    std::snprintf(name, sizeof name, "many/f%03d", i);
    ws.add(name);
  }
  ws.add("other.txt");
  const FileTree tree(ws.root());

  for (const char* query : {"", "F"}) {
    const auto all = shown(tree, quick_open_matches(tree, query));
    ASSERT_EQ(all.size(), files::MAX_QUICK_OPEN_RESULTS) << query;
    EXPECT_EQ(all.front(), "many/f000");
    EXPECT_EQ(all.back(), "many/f199");
  }
  // Narrowing brings the later ones in.
  EXPECT_EQ(shown(tree, quick_open_matches(tree, "f249")), std::vector<std::string>{"many/f249"});
}

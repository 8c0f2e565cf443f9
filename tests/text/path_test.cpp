/*
 * Checks how paths are converted to and from text, split into components, compared, shortened for
 * display and looked up on disk. Comparison, prefix and parent results follow whole components
 * rather than characters, so repeated or trailing separators make no difference to them. Looking a
 * path up is different, since there a trailing separator carries meaning. Only the last test needs
 * real files, and the Windows cases are compiled on that platform alone.
 */
#include "text/path.hpp"

#include <gtest/gtest.h>

#include "../support/temp_dir.hpp"

using namespace text;
namespace fs = std::filesystem;

// A name that cannot be taken from the path (empty, a root, or ending in "..") is shown as a fixed
// title. A leading dot starts a name, not an extension, and a final dot gives an empty one. Bytes
// that are not valid UTF-8 appear as U+FFFD, three bytes in the output.
TEST(Path, NamesAndExtensions) {
  struct Case {
    std::string path;
    std::string name;
    std::string ext;
  };
  const Case cases[] = {
      {"src/main.rs", "main.rs", "rs"},
      {"a.tar.GZ", "a.tar.GZ", "gz"},
      {".bashrc", ".bashrc", ""},
      {"a.", "a.", ""},
      {"Makefile", "Makefile", ""},
      {"dir/", "dir", ""},
      {"/x/ÉTÉ.MD", "ÉTÉ.MD", "md"},
      {"", "Sem título", ""},
      {"/", "Sem título", ""},
      {"a/..", "Sem título", ""},
      {"bad\xFFname.TXT", "bad\xEF\xBF\xBDname.TXT", "txt"},
  };
  // From text, as the program makes paths (on Windows a plain narrow string
  // would be widened byte by byte).
  for (const auto& c : cases) {
    EXPECT_EQ(display_name(path_from_text(c.path)), c.name) << c.path;
    EXPECT_EQ(extension_lower(path_from_text(c.path)), c.ext) << c.path;
  }
  // The byte C3 announces a two-byte character, but "(" cannot continue it. Only the C3 is
  // replaced, and the "(" after it must survive.
  EXPECT_EQ(path_to_text(path_from_text("dir/\xC3(x")), "dir/\xEF\xBF\xBD(x");
}

// Ties two functions together: the final component must be what the component list ends with, or
// nothing if that is a root, "." or "..". So "a/b" gives b and "a/.." gives nothing.
TEST(Path, FinalComponentIsTheLastComponent) {
  for (const char* path : {"a/b/.", ".", "./.", "/.", "./a", "a/./", "//a//", "a/b", "/", "", "..", "a/..", "./",
                           "/./a/.", "x/../y"}) {
    const std::vector<std::string> parts = components(path);
    std::optional<fs::path> expected;
    if (!parts.empty() && !is_root_component(parts.back()) && parts.back() != "." && parts.back() != "..")
      expected = fs::path(parts.back());
    EXPECT_EQ(final_component(path), expected) << path;
  }
}

// An empty path and no value mean different things: "b.txt" has a parent, the empty relative path,
// whereas "/" and "" have none. Code walking upwards has to tell them apart.
TEST(Path, Parent) {
  EXPECT_EQ(parent("a/b.txt"), fs::path("a"));
  EXPECT_EQ(parent("b.txt"), fs::path(""));
  EXPECT_EQ(parent("/a"), fs::path("/"));
  EXPECT_EQ(parent("/a/b//"), fs::path("/a"));
  EXPECT_EQ(parent("/"), std::nullopt);
  EXPECT_EQ(parent(""), std::nullopt);
}

// A "." inside a path is ignored, but a leading one counts, so "./a" and "a" differ. An absolute
// path never equals a relative one with the same names.
TEST(Path, ComponentComparison) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const Case cases[] = {
      {"a/b", "a//b/", true},
      {"/a/b", "/a/b", true},
      {"a/./b", "a/b", true},
      {"/a/b", "a/b", false},
      {"a/b", "a/b/c", false},
      {"./a", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(paths_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;

  EXPECT_TRUE(path_starts_with("ws/src/a.rs", "ws/"));
  EXPECT_TRUE(path_starts_with("ws/src", "ws/src"));
  // The text "wsx/a" begins with "ws", but its first component does not match, so a sibling folder
  // with a longer name is not taken for the workspace's content.
  EXPECT_FALSE(path_starts_with("wsx/a", "ws"));
  EXPECT_FALSE(path_starts_with("/ws/a", "ws"));
  EXPECT_EQ(strip_prefix("ws//src/a.rs", "ws"), fs::path("src/a.rs"));
  // Stripping a path from itself leaves an empty path, which is a success; no value is reserved
  // for a prefix that does not match.
  EXPECT_EQ(strip_prefix("ws", "ws/"), fs::path(""));
  EXPECT_EQ(strip_prefix("other/a", "ws"), std::nullopt);
}

// Whole leading components are dropped until the ellipsis and the remainder fit. For 13,
// "…/src/main.rs" is exactly 1 + 4 + 8 characters; for 12 it is one too long and only the name
// remains. The name is never cut, so the result may exceed the limit, and "/x" stays because "…/x"
// would be longer.
TEST(Path, ShortenedFromTheStart) {
  struct Case {
    const char* path;
    std::size_t max;
    const char* shown;
  };
  const Case cases[] = {
      {"/home/ana/proj/src/main.rs", 26, "/home/ana/proj/src/main.rs"},  // fits
      {"/home/ana/proj/src/main.rs", 25, "…/ana/proj/src/main.rs"},
      {"/home/ana/proj/src/main.rs", 13, "…/src/main.rs"},
      {"/home/ana/proj/src/main.rs", 12, "…/main.rs"},
      {"/home/ana/proj/src/main.rs", 0, "…/main.rs"},  // the name always stays
      {"ção/ção/ção.txt", 13, "…/ção/ção.txt"},       // counted in characters
      {"main.rs", 3, "main.rs"},                        // a single component
      {"/x", 1, "/x"},                                  // no shorter with the ellipsis
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shorten_path_start(c.path, c.max), c.shown) << c.path << " in " << c.max;
  }
}

#ifdef _WIN32
// Windows: a drive or a share is one root component, either separator
// splits, and names travel as UTF-16 (a drive root or share names no file,
// so the explorer of such a workspace shows its plain title).
TEST(Path, WindowsRootsAndSeparators) {
  struct Case {
    std::wstring path;
    std::vector<std::string> parts;
    std::string name;
  };
  // Separators in the root are rewritten as backslashes, but the drive letter keeps its case. "C:"
  // without a separator is a component of its own, distinct from "C:\", and a server with its
  // share forms one root that ends in a backslash.
  const Case cases[] = {
      {L"C:\\src\\main.rs", {"C:\\", "src", "main.rs"}, "main.rs"},
      {L"c:/src//main.rs", {"c:\\", "src", "main.rs"}, "main.rs"},
      {L"C:\\", {"C:\\"}, "Sem título"},
      {L"C:", {"C:"}, "Sem título"},
      {L"C:nota.txt", {"C:", "nota.txt"}, "nota.txt"},
      {L"\\\\servidor\\pasta", {"\\\\servidor\\pasta\\"}, "Sem título"},
      {L"//servidor/pasta/a\\b.txt", {"\\\\servidor\\pasta\\", "a", "b.txt"}, "b.txt"},
      {L"\\raiz\\x", {"\\", "raiz", "x"}, "x"},
      {L"pasta\\sub/", {"pasta", "sub"}, "sub"},
      {L"D:\\\u00e9t\u00e9\\\u65e5\u672c.TXT", {"D:\\", "\u00e9t\u00e9", "\u65e5\u672c.TXT"}, "\u65e5\u672c.TXT"},
  };
  for (const auto& c : cases) {
    const fs::path p(c.path);
    EXPECT_EQ(components(p), c.parts) << c.parts.front();
    EXPECT_EQ(display_name(p), c.name) << c.parts.front();
  }
  EXPECT_EQ(parent(fs::path(L"C:\\a")), fs::path(L"C:\\"));
  // Compared as native text because path comparison on Windows treats both separators alike and
  // would not show that the result is built with backslashes.
  EXPECT_EQ(parent(fs::path(L"C:/a/b.txt"))->native(), L"C:\\a");
  EXPECT_EQ(parent(fs::path(L"C:\\")), std::nullopt);
  EXPECT_EQ(parent(fs::path(L"\\\\s\\p\\a"))->native(), L"\\\\s\\p\\");
  EXPECT_TRUE(paths_equal(fs::path(L"C:\\a\\b"), fs::path(L"C:/a//b/")));
  // "C:a" is relative to the current folder of drive C, so it does not name the same place as
  // "C:\a".
  EXPECT_FALSE(paths_equal(fs::path(L"C:\\a"), fs::path(L"C:a")));
  EXPECT_EQ(strip_prefix(fs::path(L"C:/w/src/a.rs"), fs::path(L"C:\\w"))->native(), L"src\\a.rs");
  EXPECT_EQ(path_from_text("a\xC3\xA7\xC3\xA3o").native(), L"a\u00e7\u00e3o");
  EXPECT_EQ(path_to_text(fs::path(L"d\\\u00e9")), "d\\\xC3\xA9");
  EXPECT_EQ(extension_lower(fs::path(L"C:\\x\\\u00c9T\u00c9.MD")), "md");
  // Shortening cuts at either separator.
  EXPECT_EQ(shorten_path_start("C:\\Users\\ana\\proj/src/main.rs", 22), "\u2026\\ana\\proj/src/main.rs");
  // Keeping src would take 13 characters, so only the name stays, preceded by the separator that
  // stood before it in the input.
  EXPECT_EQ(shorten_path_start("C:\\Users\\ana\\proj/src/main.rs", 12), "\u2026/main.rs");
}
#endif

// A trailing separator asks for a folder: after a file's name it names
// nothing, on every platform and with either of Windows' separators.
TEST(Path, ATrailingSeparatorNamesOnlyAFolder) {
  test_support::TempDir dir;
  const fs::path file = dir.write("anotação.txt", "x\n");
  fs::create_directory(dir / "pasta");
  const std::string file_text = path_to_text(file), folder_text = path_to_text(dir / "pasta");
  struct Case {
    std::string path;
    fs::file_type type;
  };
  // The same file is looked up with and without a final separator. Not finding "file/" is the
  // point: accepting it would treat a request for a folder as a request for the file.
  std::vector<Case> cases = {
      {file_text, fs::file_type::regular},
      {file_text + "/", fs::file_type::not_found},
      {file_text + "//", fs::file_type::not_found},
      {folder_text, fs::file_type::directory},
      {folder_text + "/", fs::file_type::directory},
      {path_to_text(dir / "nada.txt") + "/", fs::file_type::not_found},
  };
#ifdef _WIN32
  // Added on Windows only, because elsewhere a backslash is an ordinary character in a file name.
  cases.push_back({file_text + "\\", fs::file_type::not_found});
  cases.push_back({folder_text + "\\", fs::file_type::directory});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The path goes through the text conversion first, so the conversion must keep the trailing
    // separator for the lookup to see it.
    EXPECT_EQ(path_status(path_from_text(c.path)).type(), c.type);
  }
}

#include "text/path.hpp"

#include <gtest/gtest.h>

using namespace text;
namespace fs = std::filesystem;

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
  for (const auto& c : cases) {
    EXPECT_EQ(display_name(c.path), c.name) << c.path;
    EXPECT_EQ(extension_lower(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(path_to_text(fs::path("dir/\xC3(x")), "dir/\xEF\xBF\xBD(x");
}

TEST(Path, FinalComponentIsTheLastComponent) {
  for (const char* path : {"a/b/.", ".", "./.", "/.", "./a", "a/./", "//a//", "a/b", "/", "", "..", "a/..", "./",
                           "/./a/.", "x/../y"}) {
    const std::vector<std::string> parts = components(path);
    std::optional<fs::path> expected;
    if (!parts.empty() && parts.back() != "/" && parts.back() != "." && parts.back() != "..")
      expected = fs::path(parts.back());
    EXPECT_EQ(final_component(path), expected) << path;
  }
}

TEST(Path, Parent) {
  EXPECT_EQ(parent("a/b.txt"), fs::path("a"));
  EXPECT_EQ(parent("b.txt"), fs::path(""));
  EXPECT_EQ(parent("/a"), fs::path("/"));
  EXPECT_EQ(parent("/a/b//"), fs::path("/a"));
  EXPECT_EQ(parent("/"), std::nullopt);
  EXPECT_EQ(parent(""), std::nullopt);
}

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
  EXPECT_FALSE(path_starts_with("wsx/a", "ws"));
  EXPECT_FALSE(path_starts_with("/ws/a", "ws"));
  EXPECT_EQ(strip_prefix("ws//src/a.rs", "ws"), fs::path("src/a.rs"));
  EXPECT_EQ(strip_prefix("ws", "ws/"), fs::path(""));
  EXPECT_EQ(strip_prefix("other/a", "ws"), std::nullopt);
}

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

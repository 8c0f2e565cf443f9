#pragma once
// Fixtures shared by the test suites: a temporary folder removed with the
// test, and a scoped change of the working folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace test_support {
namespace fs = std::filesystem;

// Names in the tests are UTF-8 on every platform (Windows would otherwise
// read a narrow string byte by byte).
inline fs::path utf8_path(std::string_view s) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

class TempDir {
 public:
  // With a `name`, the folder the test works in is called that (inside a
  // fresh temporary folder), so titles and paths that show it are predictable.
  explicit TempDir(std::string_view name = {}) {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if the folder is new.
    std::random_device random;
    do base_ = fs::temp_directory_path() / ("tessary-test-" + std::to_string(random()));
    while (!fs::create_directory(base_));
#else
    std::string tmpl = (fs::temp_directory_path() / "tessary-test-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    base_ = tmpl;
    // Searchable by others, so a test may look at it as an unprivileged user.
    fs::permissions(base_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
#endif
    path_ = name.empty() ? base_ : base_ / utf8_path(name);
    fs::create_directories(path_);
  }
  // Folders a test made unreadable or read-only are opened up again first.
  ~TempDir() {
    std::error_code ec;
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(base_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(base_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view rel) const { return path_ / utf8_path(rel); }

  // Creates the file (and its folders) holding exactly `content`.
  fs::path write(std::string_view rel, std::string_view content) const {
    const fs::path p = path_ / utf8_path(rel);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path mkdir(std::string_view rel) const {
    const fs::path p = path_ / utf8_path(rel);
    fs::create_directories(p);
    return p;
  }
  std::string read(std::string_view rel) const {
    std::ifstream in(path_ / utf8_path(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path base_;
  fs::path path_;
};

// Runs the rest of the scope with `dir` as the working folder.
class ChangeDir {
 public:
  explicit ChangeDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ChangeDir() { fs::current_path(old_); }
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  fs::path old_;
};

}  // namespace test_support

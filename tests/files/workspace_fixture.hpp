#pragma once
// A throw-away workspace folder built by each test, removed afterwards.
#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace files_test {

namespace fs = std::filesystem;

class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "tessary-files-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    // Searchable by others, so a test may look at it as an unprivileged user.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~Workspace() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  const fs::path& root() const { return root_; }

  // Creates every folder on the way; a name ending in "/" is a folder.
  void add(const std::string& relative) {
    const fs::path p = root_ / relative;
    if (relative.ends_with('/')) {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
  }
  void link(const std::string& relative, const fs::path& target) {
    fs::create_directories((root_ / relative).parent_path());
    fs::create_symlink(target, root_ / relative);
  }

 private:
  fs::path root_;
};

// Makes `folder` impossible to list for this thread. Root ignores permission
// bits, so the thread also drops to an unprivileged filesystem user: the
// kernel then clears the capabilities that would bypass them. Undone on exit.
class Unlistable {
 public:
  explicit Unlistable(const fs::path& folder) : folder_(folder) {
    fs::permissions(folder_, fs::perms::none);
    if (::geteuid() == 0) {
      ::setfsuid(65534);
      dropped_ = ::setfsuid(-1) == 65534;
    }
  }
  ~Unlistable() {
    if (dropped_) ::setfsuid(0);
    fs::permissions(folder_, fs::perms::owner_all);
  }
  Unlistable(const Unlistable&) = delete;
  Unlistable& operator=(const Unlistable&) = delete;

  // False where neither way works (say, a sandbox that forbids the switch).
  bool works() const {
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    return static_cast<bool>(ec);
  }

 private:
  fs::path folder_;
  bool dropped_ = false;
};

}  // namespace files_test

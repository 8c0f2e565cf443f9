#pragma once
// A throw-away workspace folder built by each test, removed afterwards, and
// a folder no one may list.
#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../support/temp_dir.hpp"

namespace files_test {

namespace fs = std::filesystem;

class Workspace : public test_support::TempDir {
 public:
  const fs::path& root() const { return path(); }

  // Creates every folder on the way; a name ending in "/" is a folder.
  void add(const std::string& relative) const {
    if (relative.ends_with('/')) {
      mkdir(relative);
    } else {
      write(relative, "x");
    }
  }
  void link(const std::string& relative, const fs::path& target) const {
    fs::create_directories((root() / relative).parent_path());
    fs::create_symlink(target, root() / relative);
  }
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

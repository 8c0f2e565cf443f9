// Saves that fail part-way, on every way a save can go (a rename over the
// file, or a rewrite in place where the rename cannot be used): each system
// call the writer makes on the file fails in turn, the 1st, the 2nd, ... until
// there are no more of its kind, and after every failed save the file holds
// exactly its old bytes, after every reported success exactly the new ones.
// Then the real causes: a full disk and a file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "buffer/file_read.hpp"
#include "buffer/file_stamp.hpp"
#include "buffer/file_write.hpp"
#include "helpers.hpp"

namespace buffer {
void PrintTo(const FileStamp& s, std::ostream* os) {
  *os << "file " << s.device << ":" << s.file << ", " << s.size << " bytes, modified " << s.modified_ns;
}
}  // namespace buffer

namespace {

namespace fs = std::filesystem;
using buffer_test::read_file;
using buffer_test::TempDir;
using buffer_test::write_file;

constexpr uid_t NOBODY = 65534;

std::string lines_of(const char* word, std::size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) s += std::string(word) + " line " + std::to_string(i) + "\n";
  s.resize(size - 1);
  return s + "\n";
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

struct Fault {
  std::string call;  // empty: none
  int at = 0;
  std::string how = "once";
};

struct Outcome {
  int exit = -1;
  std::string output;
  std::vector<std::string> log;  // the injector's lines
  bool fired() const { return std::find(log.begin(), log.end(), "fired") != log.end(); }
};

// What a run needs beside the target: the bytes to save and the injector's
// log, in a folder every user may read.
class Inputs {
 public:
  Inputs() { ::chmod(dir_.path().c_str(), 0755); }
  fs::path content(std::string_view bytes) const {
    const fs::path p = dir_ / "content";
    write_file(p, bytes);
    ::chmod(p.c_str(), 0644);
    return p;
  }
  fs::path fresh_log() const {
    const fs::path p = dir_ / "log";
    write_file(p, "");
    ::chmod(p.c_str(), 0666);
    return p;
  }

 private:
  TempDir dir_;
};

// Saves `bytes` to `target` in a process of its own, with the injector
// watching `watched`, as root or as nobody.
Outcome run_save(const fs::path& target, std::string_view bytes, const fs::path& watched, const Fault& fault,
             bool as_nobody) {
  static const Inputs inputs;
  const fs::path content = inputs.content(bytes);
  const fs::path log = inputs.fresh_log();
  int out[2];
  if (::pipe(out) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("LD_PRELOAD", FAULT_SHIM, 1);
    // The injector comes before the sanitizer's runtime, which is fine.
    const char* asan = ::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
    ::setenv("FAULT_DIR", watched.c_str(), 1);
    ::setenv("FAULT_CALL", fault.call.c_str(), 1);
    ::setenv("FAULT_AT", std::to_string(fault.at).c_str(), 1);
    ::setenv("FAULT_HOW", fault.how.c_str(), 1);
    ::setenv("FAULT_LOG", log.c_str(), 1);
    if (as_nobody && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(120);
    ::execl(SAVE_DRIVER, SAVE_DRIVER, target.c_str(), content.c_str(), static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(out[1]);
  Outcome run;
  char chunk[4096];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string text = read_file(log);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    run.log.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return run;
}

// Where and how the file is saved.
struct Layout {
  fs::path file;
  fs::path other_link;  // a second name of the same file, or empty
  bool as_nobody = false;
  bool owner_saves = true;  // the saving user owns the file (and may set its times)
};

struct Scenario {
  const char* name;
  std::size_t old_size;  // 0: there is no file yet
  std::size_t new_size;
  bool in_place;         // a rename cannot be used
  Layout (*prepare)(const fs::path& root, const std::string& old);
};

Layout plain(const fs::path& root, const std::string& old) {
  if (!old.empty()) write_file(root / "f.txt", old);
  return {root / "f.txt", {}};
}

Layout hard_linked(const fs::path& root, const std::string& old) {
  write_file(root / "f.txt", old);
  fs::create_hard_link(root / "f.txt", root / "other.txt");
  return {root / "f.txt", root / "other.txt"};
}

// Nobody may write the file but not create files beside it.
Layout locked_folder(const fs::path& root, const std::string& old) {
  const fs::path folder = root / "locked";
  fs::create_directory(folder);
  write_file(folder / "f.txt", old);
  (void)::chown((folder / "f.txt").c_str(), NOBODY, NOBODY);
  ::chmod(folder.c_str(), 0555);
  return {folder / "f.txt", {}, true};
}

// Nobody may write root's file but could not give a new one root as owner.
Layout foreign_owner(const fs::path& root, const std::string& old) {
  ::chmod(root.c_str(), 0777);
  write_file(root / "f.txt", old);
  ::chmod((root / "f.txt").c_str(), 0666);
  return {root / "f.txt", {}, true, false};
}

const Scenario kScenarios[] = {
    {"renamed_grows", 16000, 40960, false, plain},
    {"renamed_shrinks", 40960, 1000, false, plain},
    {"new_file", 0, 5000, false, plain},
    {"hard_link_grows", 16000, 40960, true, hard_linked},
    {"hard_link_shrinks", 40960, 1000, true, hard_linked},
    {"locked_folder_grows", 16000, 40960, true, locked_folder},
    {"locked_folder_shrinks", 40960, 1000, true, locked_folder},
    {"foreign_owner_grows", 16000, 40960, true, foreign_owner},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class FaultySave : public testing::TestWithParam<Scenario> {};

TEST_P(FaultySave, KeepsTheOldBytesOrWritesTheNewOnes) {
  const Scenario& s = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user and to own files as others";
  const std::string old = s.old_size ? lines_of("old", s.old_size) : "";
  const std::string fresh = lines_of("NEW", s.new_size);
  const char* calls[] = {"write", "fsync", "ftruncate", "fallocate", "rename", "close"};
  std::set<std::string> fired_calls;
  int failures = 0;
  for (const char* call : calls) {
    for (const char* how : {"once", "half", "always"}) {
      if (std::string(how) == "half" && std::string(call) != "write") continue;
      for (int at = 1; at <= 40; ++at) {
        SCOPED_TRACE(std::string(call) + " #" + std::to_string(at) + " " + how);
        TempDir root;
        ::chmod(root.path().c_str(), 0755);
        const Layout l = s.prepare(root.path(), old);
        const std::set<std::string> names_before = names_in(l.file.parent_path());
        const auto stamp_before = buffer::file_stamp(l.file);
        const Outcome r = run_save(l.file, fresh, root.path(), {call, at, how}, l.as_nobody);
        const bool exists = fs::exists(l.file);
        const std::string now = exists ? read_file(l.file) : "";
        if (!r.fired()) {
          // Past the last call of this kind: an ordinary save.
          EXPECT_EQ(r.exit, 0) << r.output;
          EXPECT_TRUE(now == fresh);
          break;
        }
        fired_calls.insert(call);
        if (r.exit == 0) {
          EXPECT_EQ(r.output, "ok");
          EXPECT_TRUE(now == fresh);
        } else {
          ++failures;
          ASSERT_EQ(r.exit, 1) << r.output;
          const int err = std::string(call) == "write" || std::string(call) == "fallocate" ? ENOSPC : EIO;
          EXPECT_TRUE(r.output.starts_with(std::strerror(err))) << r.output;
          const bool says_torn = r.output.find(buffer::NOT_RESTORED_TEXT) != std::string::npos;
          if (std::string(how) != "always") {
            EXPECT_FALSE(says_torn) << r.output;
          }
          if (!says_torn) {
            EXPECT_EQ(exists, s.old_size > 0);
            EXPECT_TRUE(now == old) << "the file holds " << now.size() << " bytes, not the old " << old.size();
            // Nor does it look changed from outside, which would stop the next save.
            if (l.owner_saves) {
              EXPECT_EQ(buffer::file_stamp(l.file), stamp_before);
            }
          }
        }
        if (!l.other_link.empty()) {
          EXPECT_TRUE(read_file(l.other_link) == now);
        }
        std::set<std::string> expected = names_before;
        if (s.old_size == 0 && r.exit == 0) expected.insert(l.file.filename());
        EXPECT_EQ(names_in(l.file.parent_path()), expected);  // no temporary left behind
      }
    }
  }
  // Each way had its faults: the calls it must make were all failed once.
  std::set<std::string> must = {"write", "fsync", "close"};
  if (s.in_place) must.insert(s.new_size > s.old_size ? "fallocate" : "ftruncate");
  else must.insert("rename");
  for (const auto& call : must) EXPECT_TRUE(fired_calls.contains(call)) << call << " was never failed";
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, FaultySave, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// A file replacing another is readable by its owner alone until it has that
// file's mode: someone who opened it in between could read the new text
// even where the old file was private. A new file is created as any other.
TEST(TemporaryFile, IsPrivateUntilItHasTheTargetsMode) {
  TempDir root;
  write_file(root / "secret.txt", "old\n");
  ::chmod((root / "secret.txt").c_str(), 0600);
  write_file(root / "public.txt", "old\n");
  ::chmod((root / "public.txt").c_str(), 0644);
  struct Case {
    const char* name;
    const char* created;
  };
  for (const Case& c : {Case{"secret.txt", "create 600"}, Case{"public.txt", "create 600"},
                        Case{"new.txt", "create 666"}}) {
    const Outcome r = run_save(root / c.name, "new\n", root.path(), {}, false);
    EXPECT_EQ(r.output, "ok");
    EXPECT_EQ(r.log, std::vector<std::string>{c.created}) << c.name;
  }
  struct stat st;
  ASSERT_EQ(::stat((root / "public.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A small tmpfs of our own, filled to the last byte.
class FullDisk {
 public:
  FullDisk() {
    ::chmod(dir_.path().c_str(), 0755);
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=256k,mode=0755") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const fs::path& path() const { return dir_.path(); }
  void fill() const {
    const int fd = ::open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(4096, 'z');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
  }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// The real thing: each way a save can go, on a disk with no room left.
TEST(FullDiskSave, FailsWithTheOldBytesWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  struct Case {
    const char* name;
    Layout (*prepare)(const fs::path& root, const std::string& old);
    mode_t mode;
  };
  // A file nobody may write but not read leaves no way to put the old bytes
  // back: only reserving the room first keeps it whole.
  const Case cases[] = {
      {"renamed", plain, 0644},
      {"hard link", hard_linked, 0644},
      {"locked folder", locked_folder, 0644},
      {"locked folder, write-only file", locked_folder, 0200},
  };
  const std::string old = lines_of("old", 16000);
  const std::string fresh = lines_of("NEW", 40960);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FullDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    const Layout l = c.prepare(disk.path(), old);
    ::chmod(l.file.c_str(), c.mode);
    disk.fill();
    const Outcome r = run_save(l.file, fresh, "/nonexistent", {}, l.as_nobody);
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.output, std::strerror(ENOSPC));
    EXPECT_TRUE(read_file(l.file) == old);
    if (!l.other_link.empty()) {
      EXPECT_TRUE(read_file(l.other_link) == old);
    }
    // No temporary left: only the file, its other link and the filler.
    std::set<std::string> expected = {l.file.filename()};
    if (!l.other_link.empty()) expected.insert(l.other_link.filename());
    if (l.file.parent_path() == disk.path()) expected.insert("filler");
    EXPECT_EQ(names_in(l.file.parent_path()), expected);
  }
}

// Under `ulimit -f`, with SIGXFSZ left as it is (it ends the process): the
// save fails with "File too large" before a byte is written, and the process
// lives on.
TEST(SizeLimitSave, FailsWithTheOldBytesWholeAndNoSignal) {
  const std::string old = lines_of("old", 16000);
  const std::string fresh = lines_of("NEW", 40960);
  for (auto prepare : {plain, hard_linked}) {
    TempDir root;
    const Layout l = prepare(root.path(), old);
    const pid_t pid = ::fork();
    if (pid == 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{20000, 20000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      auto r = buffer::write_file_atomically(l.file, fresh);
      ::_exit(r.has_value() ? 10 : r.error() == std::strerror(EFBIG) ? 0 : 11);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(read_file(l.file) == old);
    if (!l.other_link.empty()) {
      EXPECT_TRUE(read_file(l.other_link) == old);
    }
  }
}

}  // namespace

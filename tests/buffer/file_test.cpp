// Loading and saving real files: line splitting round trips, errors, the
// save point behind `modified`, and the crash-safe write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "buffer/buffer.hpp"
#include "buffer/file_write.hpp"
#include "helpers.hpp"

namespace {

using buffer::Buffer;
using buffer::ReadError;
using buffer_test::play;
using buffer_test::read_file;
using buffer_test::TempDir;
using buffer_test::write_file;

struct RoundTrip {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  std::string saved;
};

const RoundTrip kRoundTrips[] = {
    {"empty", "", {""}, "\n"},
    {"single newline", "\n", {""}, "\n"},
    {"crlf", "a\r\nb", {"a", "b"}, "a\nb\n"},
    {"trailing empty line", "a\n\n", {"a", ""}, "a\n\n"},
    {"lone cr stays", "x\ry", {"x\ry"}, "x\ry\n"},
    {"cr before crlf stays", "a\r\r\n", {"a\r"}, "a\r\n"},
    {"bom and tabs stay", "\xEF\xBB\xBFhi\tthere\n", {"\xEF\xBB\xBFhi\tthere"}, "\xEF\xBB\xBFhi\tthere\n"},
    {"no final newline", "a\nb", {"a", "b"}, "a\nb\n"},
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class OpenSave : public testing::TestWithParam<RoundTrip> {};

TEST_P(OpenSave, SplitsLinesAndWritesThemBack) {
  const RoundTrip& c = GetParam();
  TempDir dir;
  const auto file = dir / "f.txt";
  write_file(file, c.bytes);
  auto b = Buffer::open(file);
  ASSERT_TRUE(b.has_value()) << b.error().message;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < b->line_count(); ++i) lines.emplace_back(b->line(i));
  EXPECT_EQ(lines, c.lines);
  EXPECT_FALSE(b->modified());
  EXPECT_EQ(b->undo_depth(), 0u);
  EXPECT_EQ(b->path, file);
  ASSERT_TRUE(b->save().has_value());
  EXPECT_EQ(read_file(file), c.saved);
  EXPECT_FALSE(b->modified());
}

INSTANTIATE_TEST_SUITE_P(Files, OpenSave, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (ch == ' ') ch = '_';
                           }
                           return n;
                         });

TEST(Open, LoadsAFileSpanningManyChunks) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + (i % 7 ? "\n" : "\r\n");
  write_file(dir / "big.txt", text);
  auto b = Buffer::open(dir / "big.txt");
  ASSERT_TRUE(b.has_value());
  ASSERT_EQ(b->line_count(), 5000u);
  for (std::size_t i : {0u, 127u, 128u, 129u, 2500u, 4999u}) {
    EXPECT_EQ(b->line(i), "line " + std::to_string(i));
  }
}

// Only regular files are read, and opening never waits: a pipe without a
// writer would otherwise block for good, and a device reports size 0 while
// it streams without end.
TEST(ReadTextFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  std::filesystem::create_directory(dir / "folder");
  for (const char* name : {"fifo", "zero", "folder"}) {
    auto r = buffer::read_text_file(dir / name);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error().kind, ReadError::Kind::NotRegular) << name;
    EXPECT_EQ(r.error().message, "não é um arquivo comum") << name;
  }
}

// The limit holds on the bytes read, not on what the metadata says: files
// under /proc are regular and report size 0 whatever they hold.
TEST(ReadTextFile, NeverReadsPastTheLimit) {
  TempDir dir;
  write_file(dir / "ten", "0123456789");
  struct Case {
    std::filesystem::path path;
    std::uint64_t limit;
    bool too_large;
  };
  const Case cases[] = {
      {dir / "ten", 10, false},
      {dir / "ten", 9, true},
      {"/proc/self/maps", 16, true},
      {"/proc/self/maps", buffer::MAX_FILE_SIZE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string() + " limit " + std::to_string(c.limit));
    auto r = buffer::read_text_file(c.path, c.limit);
    if (c.too_large) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().kind, ReadError::Kind::TooLarge);
      EXPECT_EQ(r.error().message, "arquivo maior que 8 MB");
    } else {
      ASSERT_TRUE(r.has_value()) << r.error().message;
      EXPECT_GT(r->size(), 0u);
      EXPECT_LE(r->size(), c.limit);
    }
  }
}

// Room asked for past the content is there, whatever the size the
// metadata gave: appending that much never moves the text.
TEST(ReadTextFile, LeavesTheRoomAskedForPastTheContent) {
  TempDir dir;
  write_file(dir / "empty", "");
  write_file(dir / "big", std::string(300000, 'x'));
  for (const std::filesystem::path& path : {dir / "empty", dir / "big", std::filesystem::path("/proc/self/smaps")}) {
    SCOPED_TRACE(path.string());
    const std::size_t spare = 65536;
    auto r = buffer::read_text_file(path, buffer::MAX_FILE_SIZE, spare);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // A /proc file says it is empty and holds many kilobytes: the room grows as it is read.
    if (path.filename() == "smaps") EXPECT_GT(r->size(), 8192u);
    else EXPECT_EQ(*r, read_file(path));
    EXPECT_GE(r->capacity(), r->size() + spare);
  }
}

TEST(Open, ReportsTheOperatingSystemsErrors) {
  TempDir dir;
  write_file(dir / "bad1", "ok\n\xff\n");
  write_file(dir / "bad2", "\xC0\x80");          // overlong NUL
  write_file(dir / "bad3", "\xED\xA0\x80");      // a surrogate
  write_file(dir / "bad4", "abc\xE2\x82");       // cut short at the end
  for (const char* name : {"bad1", "bad2", "bad3", "bad4"}) {
    auto b = Buffer::open(dir / name);
    ASSERT_FALSE(b.has_value()) << name;
    EXPECT_EQ(b.error().kind, ReadError::Kind::InvalidUtf8);
    EXPECT_EQ(b.error().message, "stream did not contain valid UTF-8");
  }
  auto missing = Buffer::open(dir / "missing.txt");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, ReadError::Kind::System);
  EXPECT_EQ(missing.error().message, "No such file or directory");
}

TEST(Save, WithoutPathFailsAndKeepsModified) {
  Buffer b;
  play(b, "x");
  auto r = b.save();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "arquivo sem caminho");
  EXPECT_TRUE(b.modified());
}

TEST(Save, FailureKeepsModifiedAndText) {
  TempDir dir;
  Buffer b = Buffer::from_text("a\n", dir / "no-such-folder" / "f.txt");
  play(b, "x");
  auto r = b.save();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "No such file or directory");
  EXPECT_TRUE(b.modified());
  EXPECT_EQ(b.contents(), "xa\n");
}

TEST(Save, CreatesAMissingFileAndWritesEvenWhenUnmodified) {
  TempDir dir;
  Buffer b = Buffer::from_text("a\n", dir / "new.txt");
  ASSERT_TRUE(b.save().has_value());
  EXPECT_EQ(read_file(dir / "new.txt"), "a\n");
  write_file(dir / "new.txt", "changed elsewhere\n");
  ASSERT_TRUE(b.save().has_value());
  EXPECT_EQ(read_file(dir / "new.txt"), "a\n");
}

TEST(Buffer, NamesComeFromThePath) {
  Buffer none;
  EXPECT_EQ(none.display_name(), "Sem título");
  EXPECT_EQ(none.path_display(), "Sem título");
  EXPECT_EQ(none.extension_lower(), "");
  Buffer b = Buffer::from_text("", std::filesystem::path("src/Main.RS"));
  EXPECT_EQ(b.display_name(), "Main.RS");
  EXPECT_EQ(b.path_display(), "src/Main.RS");
  EXPECT_EQ(b.extension_lower(), "rs");
  b.path = ".bashrc";
  EXPECT_EQ(b.extension_lower(), "");
}

// `modified` means "differs from what was last saved (or opened)", also
// when undo and redo travel back and forth across the save.
struct SavePointCase {
  const char* keys;
  bool modified;
};

const SavePointCase kSavePoints[] = {
    {"x<Undo>", false},
    {"x<Undo><Redo>", true},
    {"x<Save><Undo>", true},
    {"x<Save><Undo><Redo>", false},
    {"x<Save>y<Undo>", true},            // the run began before the save: undo goes past it
    {"x<Save>y<Undo><Redo>", true},
    {"x<Save><BS><Undo>", false},
    {"x<Save><BS>", true},
    {"<Save><BS>", true},                // an edit that changes nothing still counts
    {"<Save><BS><Undo>", false},
    {"x<Undo><Save><Redo>", true},
    {"x<Undo><Save><Redo><Undo>", false},
    {"x<Save><Undo>y", true},
    {"x<Save><Undo>y<Undo><Undo>", true},  // the saved state left the redo stack for good
};

TEST(Save, ModifiedFollowsTheSavePointThroughUndoAndRedo) {
  for (const SavePointCase& c : kSavePoints) {
    TempDir dir;
    write_file(dir / "f.txt", "abc\n");
    auto b = Buffer::open(dir / "f.txt");
    ASSERT_TRUE(b.has_value());
    b->cursor_col = 3;
    play(*b, c.keys);
    EXPECT_EQ(b->modified(), c.modified) << c.keys;
    if (!b->modified()) {
      EXPECT_EQ(b->contents(), read_file(dir / "f.txt")) << c.keys;
    }
  }
}

// Runs `body` in a child process and returns its exit status (or -1 when
// it did not exit normally). Used where the test must change process-wide
// limits or identity.
template <typename F>
int in_child(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CrashSafeSave, AWriteFailingHalfWayLeavesTheOldFile) {
  TempDir dir;
  const auto file = dir / "f.txt";
  const std::string original = "original content\n";
  write_file(file, original);
  const int status = in_child([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Buffer b = Buffer::from_text(std::string(20000, 'x'), file);
    b.insert_char(U'y');
    auto r = b.save();
    if (r.has_value()) return 11;
    if (r.error() != "File too large") return 12;
    return b.modified() ? 0 : 13;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(file), original);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"f.txt"});  // no temporary left
}

TEST(CrashSafeSave, KeepsPermissionBits) {
  TempDir dir;
  const auto file = dir / "script.sh";
  write_file(file, "old\n");
  ASSERT_EQ(::chmod(file.c_str(), 0741), 0);
  ASSERT_TRUE(buffer::write_file_atomically(file, "new\n").has_value());
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0741u);
  EXPECT_EQ(read_file(file), "new\n");
}

TEST(CrashSafeSave, NewFileGetsTheDefaultMode) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  auto r = buffer::write_file_atomically(dir / "fresh", "x\n");
  ::umask(mask);
  ASSERT_TRUE(r.has_value());
  struct stat st;
  ASSERT_EQ(::stat((dir / "fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST(CrashSafeSave, WritesThroughSymbolicLinks) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  write_file(dir / "real" / "target.txt", "old\n");
  std::filesystem::create_symlink("real/target.txt", dir / "link.txt");
  std::filesystem::create_symlink("link.txt", dir / "link2.txt");  // a chain
  std::filesystem::create_symlink("real/absent.txt", dir / "dangling.txt");

  ASSERT_TRUE(buffer::write_file_atomically(dir / "link2.txt", "new\n").has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link2.txt"));
  EXPECT_EQ(read_file(dir / "real" / "target.txt"), "new\n");

  ASSERT_TRUE(buffer::write_file_atomically(dir / "dangling.txt", "made\n").has_value());
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.txt"));
  EXPECT_EQ(read_file(dir / "real" / "absent.txt"), "made\n");
}

TEST(CrashSafeSave, HardLinkedFileIsRewrittenInPlace) {
  TempDir dir;
  write_file(dir / "a", "old old old\n");
  std::filesystem::create_hard_link(dir / "a", dir / "b");
  ASSERT_TRUE(buffer::write_file_atomically(dir / "a", "new\n").has_value());
  EXPECT_EQ(read_file(dir / "a"), "new\n");
  EXPECT_EQ(read_file(dir / "b"), "new\n");
  EXPECT_EQ(std::filesystem::hard_link_count(dir / "a"), 2u);
}

TEST(CrashSafeSave, ReadOnlyFolderFallsBackToRewritingInPlace) {
  TempDir dir;
  const auto folder = dir / "locked";
  std::filesystem::create_directory(folder);
  const auto file = folder / "f.txt";
  write_file(file, "a much longer old content\n");
  // Root may create files anywhere, so the save runs as an unprivileged user
  // who may write the file but not the folder.
  const bool root = ::geteuid() == 0;
  const uid_t nobody = 65534;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const int status = in_child([&] {
    if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) return 20;
    auto r = buffer::write_file_atomically(file, "new\n");
    return r.has_value() ? 0 : 21;
  });
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file(file), "new\n");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"f.txt"});
}

// An unprivileged user for the tests that need one; root passes every
// permission check.
constexpr uid_t NOBODY = 65534;

bool become_nobody() { return ::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0; }

std::string xattr_of(const std::filesystem::path& p, const char* name) {
  char value[64];
  const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

// A rename needs only a writable folder; the save must still refuse a file
// its user may not write, and leave it as it was.
TEST(CrashSafeSave, ReadOnlyFileIsRefusedAndLeftUntouched) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const auto file = dir / "ro.txt";
  write_file(file, "old\n");
  ASSERT_EQ(::chown(dir.path().c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(::chown(file.c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const int status = in_child([&] {
    if (!become_nobody()) return 20;
    Buffer b = Buffer::from_text("new\n", file);
    auto r = b.save();
    if (r.has_value()) return 21;
    return r.error() == "Permission denied" ? 0 : 22;
  });
  EXPECT_EQ(status, 0);
  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, NOBODY);
  EXPECT_EQ(after.st_mode & 07777, 0444u);
  EXPECT_EQ(read_file(file), "old\n");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"ro.txt"});
}

// The replacement takes the old file's owner, group, mode and extended
// attributes; a user who may write a file but not give a new one its owner
// rewrites it in place instead, so the owner never changes.
TEST(CrashSafeSave, KeepsWhoOwnsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as others";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const auto theirs = dir / "theirs.txt";
  const auto shared = dir / "shared.txt";
  for (const auto& f : {theirs, shared}) write_file(f, "old\n");
  ASSERT_EQ(::chown(theirs.c_str(), 1234, 5678), 0);
  ASSERT_EQ(::chmod(theirs.c_str(), 02640), 0);
  const bool has_xattrs = ::setxattr(theirs.c_str(), "user.origin", "kept", 4, 0) == 0;
  ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);  // root's, writable by all
  struct stat old_theirs, old_shared;
  ASSERT_EQ(::stat(theirs.c_str(), &old_theirs), 0);
  ASSERT_EQ(::stat(shared.c_str(), &old_shared), 0);

  ASSERT_TRUE(buffer::write_file_atomically(theirs, "new\n").has_value());
  EXPECT_EQ(in_child([&] {
              if (!become_nobody()) return 20;
              return buffer::write_file_atomically(shared, "new\n").has_value() ? 0 : 21;
            }),
            0);

  struct stat st;
  ASSERT_EQ(::stat(theirs.c_str(), &st), 0);
  EXPECT_NE(st.st_ino, old_theirs.st_ino);  // replaced through the rename
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 02640u);
  if (has_xattrs) {
    EXPECT_EQ(xattr_of(theirs, "user.origin"), "kept");
  }
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, old_shared.st_ino);  // rewritten in place
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  for (const auto& f : {theirs, shared}) EXPECT_EQ(read_file(f), "new\n");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"shared.txt", "theirs.txt"}));
}

}  // namespace

namespace {

// Only a regular file is written: a device or pipe would swallow the text
// (and a save would say it is saved), a folder cannot become a file. The
// thing there is left as it was, also behind a link.
TEST(CrashSafeSave, WritesOnlyRegularFiles) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir / "null-link");
  std::filesystem::create_directory(dir / "folder");
  // A reader on the pipe: a write would go through.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const char* name : {"fifo", "null-link", "folder"}) {
    Buffer b = Buffer::from_text("text\n", dir / name);
    b.insert_char(U'x');
    auto r = b.save();
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), "não é um arquivo comum") << name;
    EXPECT_TRUE(b.modified()) << name;
  }
  char got[16];
  EXPECT_LE(::read(reader, got, sizeof got), 0);  // nothing reached the pipe
  ::close(reader);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "null-link"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "folder", "null-link"}));
}

// The temporary file's name is made from the target's, and must stay within
// the 255 bytes a name may have, whatever the target's length and script.
TEST(CrashSafeSave, SavesFilesWithTheLongestNames) {
  TempDir dir;
  const std::string accented = [] {
    std::string s = "a";
    while (s.size() + 2 <= 255) s += "\xC3\xA9";  // é: a cut could fall inside one
    return s;
  }();
  for (const std::string& name : {std::string(234, 'n'), std::string(250, 'n'), std::string(255, 'n'), accented}) {
    SCOPED_TRACE(name.size());
    const auto file = dir / name;
    write_file(file, "old\n");
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    auto r = buffer::write_file_atomically(file, "new\n");
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(read_file(file), "new\n");
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // through a temporary and a rename
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name});
    std::filesystem::remove(file);
  }
}

}  // namespace

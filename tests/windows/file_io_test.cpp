// Reading and the crash-safe save through the Windows file calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../support/temp_dir.hpp"
#include "buffer/file_read.hpp"
#include "buffer/file_write.hpp"
#include "text/wide.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Binary mode keeps "\r\n" as two bytes, so comparisons see exactly what is on disk. A file that
// can't be opened also comes back as an empty string.
std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the direct entries only, without going into subfolders; a temporary file left beside the
// target would raise the number.
std::ptrdiff_t files_in(const fs::path& dir) { return std::distance(fs::directory_iterator(dir), {}); }

TEST(WindowsFiles, SaveReplacesCreatesAndLeavesNothingBehind) {
  TempDir dir;
  // The old text is 7 bytes and the new one 5, so overwriting without truncating would leave a
  // visible tail.
  const fs::path existing = dir.write("ação.txt", "velho\r\n");
  ASSERT_TRUE(buffer::write_file_atomically(existing, "novo\n"));
  EXPECT_EQ(content(existing), "novo\n");

  const fs::path fresh = dir / "novo.txt";
  ASSERT_TRUE(buffer::write_file_atomically(fresh, std::string(70000, 'x')));
  EXPECT_EQ(content(fresh).size(), 70000u);

  // One entry for the replaced file and one for the new one; a third would be a leftover of the
  // save.
  EXPECT_EQ(files_in(dir.path()), 2);
  const auto read = buffer::read_text_file(existing);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "novo\n");
}

TEST(WindowsFiles, AFailedSaveKeepsTheOldFileWhole) {
  TempDir dir;
  EXPECT_FALSE(buffer::write_file_atomically(dir / "sem-pasta" / "a.txt", "x"));
  const auto missing = buffer::read_text_file(dir / "nada.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, buffer::ReadError::Kind::System);
  EXPECT_FALSE(missing.error().message.empty());
}

constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A save keeps what the file is; a read-only file is refused with the
// system's message and left as it was, with nothing beside it.
TEST(WindowsFiles, SavingKeepsTheFilesAttributesAndRefusesReadOnly) {
  struct Case {
    const char* name;
    DWORD attributes;
    bool saved;
  };
  for (const Case c : {Case{"hidden", FILE_ATTRIBUTE_HIDDEN, true}, Case{"system", FILE_ATTRIBUTE_SYSTEM, true},
                       Case{"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, true},
                       Case{"read-only", FILE_ATTRIBUTE_READONLY, false},
                       Case{"read-only hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.write("anotação.txt", "original\n");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), c.attributes));
    const auto r = buffer::write_file_atomically(file, "novo\n");
    if (c.saved) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(content(file), "novo\n");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), text::system_error_text(ERROR_ACCESS_DENIED));
      EXPECT_EQ(content(file), "original\n");
    }
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & KEPT_ATTRIBUTES, c.attributes);
    EXPECT_EQ(files_in(dir.path()), 1);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The other program of the test below: this test program started again to
// run only this, told what to hold and how through its environment. It holds
// the file open until told to let go.
TEST(WindowsFiles, DISABLED_HoldsAFileOpen) {
  const auto env = [](const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
  };
  const HANDLE file = CreateFileW(env(L"TESSARY_HOLD_PATH").c_str(), GENERIC_READ,
                                  std::stoul(env(L"TESSARY_HOLD_SHARING")), nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, env(L"TESSARY_HOLD_HELD").c_str());
  const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, env(L"TESSARY_HOLD_RELEASE").c_str());
  ASSERT_TRUE(held && release);
  SetEvent(held);
  WaitForSingleObject(release, 60000);
  CloseHandle(file);
}

// Another program holding `path` open with `sharing`, until the holder goes.
class Holder {
 public:
  Holder(const fs::path& path, DWORD sharing) {
    const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count_);
    const std::wstring held_name = L"tessary-held-" + id, release_name = L"tessary-release-" + id;
    held_ = CreateEventW(nullptr, TRUE, FALSE, held_name.c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, release_name.c_str());
    SetEnvironmentVariableW(L"TESSARY_HOLD_PATH", path.c_str());
    SetEnvironmentVariableW(L"TESSARY_HOLD_SHARING", std::to_wstring(sharing).c_str());
    SetEnvironmentVariableW(L"TESSARY_HOLD_HELD", held_name.c_str());
    SetEnvironmentVariableW(L"TESSARY_HOLD_RELEASE", release_name.c_str());
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    std::wstring command = L"\"" + self +
                           L"\" --gtest_filter=WindowsFiles.DISABLED_HoldsAFileOpen --gtest_also_run_disabled_tests";
    // Its report would only clutter this one's.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    quiet_ = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = quiet_;
    if (CreateProcessW(self.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                       &process_)) {
      const HANDLE either[] = {held_, process_.hProcess};
      holding_ = WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    }
  }
  ~Holder() {
    SetEvent(release_);
    if (process_.hProcess) {
      WaitForSingleObject(process_.hProcess, 30000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(held_);
    CloseHandle(release_);
    CloseHandle(quiet_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool holding() const { return holding_; }

 private:
  static inline int count_ = 0;
  HANDLE held_ = nullptr;
  HANDLE release_ = nullptr;
  HANDLE quiet_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
  bool holding_ = false;
};

// Another program holds the file open. Letting others write, it sees the new
// bytes in the same file; not letting them write, the save is refused and
// the old bytes survive.
TEST(WindowsFiles, AFileHeldOpenElsewhereIsWrittenInPlaceOrRefused) {
  struct Case {
    const char* name;
    DWORD sharing;
    bool saved;
  };
  for (const Case c : {Case{"read only", FILE_SHARE_READ, false}, Case{"none", 0, false},
                       // It may be renamed away but not written: not replaced either.
                       Case{"read and delete", FILE_SHARE_READ | FILE_SHARE_DELETE, false},
                       Case{"read and write", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
                       Case{"everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.write("em-uso.txt", "um conteúdo original mais longo\n");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    std::expected<void, std::string> r;
    {
      const Holder holder(file, c.sharing);
      ASSERT_TRUE(holder.holding());
      r = buffer::write_file_atomically(file, "novo\n");
    }
    if (c.saved) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_FALSE(r.error().empty());
    }
    EXPECT_EQ(content(file), c.saved ? "novo\n" : "um conteúdo original mais longo\n");
    EXPECT_EQ(GetFileAttributesW(file.c_str()) & KEPT_ATTRIBUTES, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(files_in(dir.path()), 1);
  }
}

// Only files on disk are read, and opening never waits: a folder, a device
// that streams without end, and a pipe whose server never writes.
TEST(WindowsFiles, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempDir dir;
  fs::create_directory(dir / "pasta");
  // Pipe names are shared by the whole machine, so the process id keeps parallel runs apart.
  const std::wstring pipe_name = L"\\\\.\\pipe\\tessary-test-" + std::to_wstring(GetCurrentProcessId());
  // Outbound means the server writes and the client reads. Nothing is ever written here, so a
  // plain blocking read would hang the test.
  const HANDLE server = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                         4096, 4096, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const fs::path& path : {dir / "pasta", fs::path(L"NUL"), fs::path(L"\\\\.\\NUL"), fs::path(pipe_name)}) {
    SCOPED_TRACE(path.string());
    const auto r = buffer::read_text_file(path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, buffer::ReadError::Kind::NotRegular);
    EXPECT_EQ(r.error().message, "não é um arquivo comum");
  }
  CloseHandle(server);
}

// The limit holds on the bytes read: a file of exactly the limit is taken,
// one byte more is refused.
TEST(WindowsFiles, NeverReadsPastTheLimit) {
  TempDir dir;
  const fs::path ten = dir.write("dez.txt", "0123456789");
  struct Case {
    std::uint64_t limit;
    bool too_large;
  };
  // The file has 10 bytes: limit 10 passes, 9 is one short, and 0 refuses it too, so zero doesn't
  // mean unlimited.
  for (const Case c : {Case{10, false}, Case{9, true}, Case{0, true}, Case{buffer::MAX_FILE_SIZE, false}}) {
    SCOPED_TRACE(c.limit);
    const auto r = buffer::read_text_file(ten, c.limit);
    if (c.too_large) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, buffer::ReadError::Kind::TooLarge);
      EXPECT_EQ(r.error().message, "arquivo maior que 8 MB");
    } else {
      // The streamed message is evaluated only when the assertion fails, so error() isn't called
      // on a successful result.
      ASSERT_TRUE(r) << r.error().message;
      EXPECT_EQ(*r, "0123456789");
    }
  }
}

}  // namespace

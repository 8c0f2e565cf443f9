// Reading and the crash-safe save through the Windows file calls.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../support/temp_dir.hpp"
#include "buffer/file_io_windows.hpp"
#include "buffer/file_write.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::ptrdiff_t files_in(const fs::path& dir) { return std::distance(fs::directory_iterator(dir), {}); }

TEST(WindowsFiles, SaveReplacesCreatesAndLeavesNothingBehind) {
  TempDir dir;
  const fs::path existing = dir.write("ação.txt", "velho\r\n");
  ASSERT_TRUE(buffer::write_file_atomically(existing, "novo\n"));
  EXPECT_EQ(content(existing), "novo\n");

  const fs::path fresh = dir / "novo.txt";
  ASSERT_TRUE(buffer::write_file_atomically(fresh, std::string(70000, 'x')));
  EXPECT_EQ(content(fresh).size(), 70000u);

  EXPECT_EQ(files_in(dir.path()), 2);
  const auto read = buffer::read_whole_file_windows(existing);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "novo\n");
}

TEST(WindowsFiles, AFailedSaveKeepsTheOldFileWhole) {
  TempDir dir;
  // Another program holds the file open and lets others only read it.
  const fs::path locked = dir.write("em-uso.txt", "original\n");
  const HANDLE holder =
      CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const auto saved = buffer::write_file_atomically(locked, "perdido\n");
  CloseHandle(holder);
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().empty());
  EXPECT_EQ(content(locked), "original\n");
  EXPECT_EQ(files_in(dir.path()), 1);

  EXPECT_FALSE(buffer::write_file_atomically(dir / "sem-pasta" / "a.txt", "x"));
  const auto missing = buffer::read_whole_file_windows(dir / "nada.txt");
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
}

}  // namespace

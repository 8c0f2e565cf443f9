// The in-place rewrite over a file that fails at any chosen step: whatever
// fails, the old content comes back whole.
#include <gtest/gtest.h>

#include <limits>

#include "buffer/in_place_write.hpp"

namespace {

using buffer::InPlaceFile;

// A file in memory on a disk of `capacity` bytes. The call numbered
// `fail_at` fails, and a failing write or resize has done half its work.
struct FakeFile {
  std::string content;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
  int fail_at = -1;
  int calls = 0;
  int writes = 0;

  bool failing() { return calls++ == fail_at; }

  InPlaceFile ops() {
    return {
        .read_all = [this]() -> std::expected<std::string, std::string> {
          if (failing()) return std::unexpected("read failed");
          return content;
        },
        .resize = [this](std::uint64_t size) -> std::expected<void, std::string> {
          if (size > capacity) {
            content.resize(capacity, '\0');
            return std::unexpected("disk full");
          }
          if (failing()) {
            content.resize((content.size() + size) / 2, '\0');
            return std::unexpected("resize failed");
          }
          content.resize(size, '\0');
          return {};
        },
        .write_from_start = [this](std::string_view bytes) -> std::expected<void, std::string> {
          ++writes;
          const bool fail = failing() || bytes.size() > capacity;
          if (fail) bytes = bytes.substr(0, bytes.size() / 2);
          if (content.size() < bytes.size()) content.resize(bytes.size());
          content.replace(0, bytes.size(), bytes);
          if (fail) return std::unexpected("write failed");
          return {};
        },
        .flush = [this]() -> std::expected<void, std::string> {
          if (failing()) return std::unexpected("flush failed");
          return {};
        },
    };
  }
};

struct Case {
  const char* name;
  std::string old_bytes;
  std::string new_bytes;
};

const Case CASES[] = {
    {"grows", "velho\n", "conteúdo novo e mais longo\n"},
    {"shrinks", "um conteúdo antigo e longo\n", "curto\n"},
    {"same size", "abcdef\n", "ghijkl\n"},
    {"from empty", "", "novo\n"},
    {"to empty", "velho\n", ""},
};

TEST(InPlaceWrite, WritesTheNewContentExactly) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    FakeFile file{.content = c.old_bytes};
    ASSERT_TRUE(buffer::rewrite_in_place(file.ops(), c.new_bytes));
    EXPECT_EQ(file.content, c.new_bytes);
  }
}

// Each step of a good run made to fail in turn.
TEST(InPlaceWrite, AFailureAtAnyStepLeavesTheOldContent) {
  for (const Case& c : CASES) {
    FakeFile probe{.content = c.old_bytes};
    ASSERT_TRUE(buffer::rewrite_in_place(probe.ops(), c.new_bytes));
    for (int step = 0; step < probe.calls; ++step) {
      SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
      FakeFile file{.content = c.old_bytes, .fail_at = step};
      const auto r = buffer::rewrite_in_place(file.ops(), c.new_bytes);
      ASSERT_FALSE(r);
      EXPECT_FALSE(r.error().empty());
      EXPECT_EQ(file.content, c.old_bytes);
    }
  }
}

// Room for the new bytes is taken before any old byte is overwritten, so a
// full disk costs nothing of the old file and nothing is written in vain.
TEST(InPlaceWrite, AFullDiskIsMetBeforeTheOldBytesAreTouched) {
  FakeFile file{.content = "velho\n", .capacity = 10};
  const auto r = buffer::rewrite_in_place(file.ops(), "muito mais do que cabe\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "disk full");
  EXPECT_EQ(file.content, "velho\n");
  EXPECT_EQ(file.writes, 0);
}

}  // namespace

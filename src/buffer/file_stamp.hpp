#pragma once
// What a file on disk was like when it was last read or written: which file
// it is, its size and its modification time. Both programs compare it before
// a save, so that changes made by another program are not overwritten
// without a word.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace buffer {

struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;  // inode, or the volume's file index
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool regular = true;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file at `path`, links followed; nullopt when nothing is
// there or it cannot be examined.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

// Whether the regular file now at `path` is not the one `known` describes:
// replaced, rewritten or touched since. Without a `known` stamp, with nothing
// at `path` (a vanished file is simply written again) or with something that
// is not a regular file there (the save itself refuses it), false.
inline bool changed_on_disk(const std::optional<FileStamp>& known, const std::filesystem::path& path) {
  if (!known) return false;
  const auto now = file_stamp(path);
  return now && now->regular && *now != *known;
}

}  // namespace buffer

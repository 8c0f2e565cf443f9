/*
 * Fills the stamp from a single POSIX stat call, so its fields all describe the same file.
 */
#include "buffer/file_stamp.hpp"

#include <sys/stat.h>

namespace buffer {

std::optional<FileStamp> file_stamp(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // Seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
  return FileStamp{
      .device = static_cast<std::uint64_t>(st.st_dev),
      .file = static_cast<std::uint64_t>(st.st_ino),
      .size = static_cast<std::uint64_t>(st.st_size),
      .modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
      .regular = S_ISREG(st.st_mode),
  };
}

}  // namespace buffer

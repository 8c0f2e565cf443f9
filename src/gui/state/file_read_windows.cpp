// Windows: what is not a disk file is a folder, a device or a pipe; only a
// folder is worth naming, with the same text as on Linux.
#include "gui/state/file_read.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace gui {

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  auto content = buffer::read_text_file(path, MAX_FILE_SIZE, EDIT_ROOM);
  if (content) return std::move(*content);
  buffer::ReadError& error = content.error();
  if (error.kind == buffer::ReadError::Kind::NotRegular) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return std::unexpected(std::string(std::strerror(EISDIR)));
  }
  return std::unexpected(std::move(error.message));
}

}  // namespace gui

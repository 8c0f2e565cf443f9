#include "gui/state/file_read.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "buffer/file_read.hpp"
#include "text/errno_text.hpp"

namespace gui {
namespace {

// Says what the thing is, so the user knows why it was not opened; a folder
// gets the system's own text.
std::string not_regular(const std::filesystem::path& path, std::string fallback) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fallback;
  const std::string base(buffer::NOT_REGULAR_TEXT);
  if (S_ISDIR(st.st_mode)) return text::errno_text(EISDIR);
  if (S_ISFIFO(st.st_mode)) return base + " (é um pipe nomeado)";
  if (S_ISSOCK(st.st_mode)) return base + " (é um socket)";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return base + " (é um dispositivo)";
  return fallback;
}

}  // namespace

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  auto content = buffer::read_text_file(path, MAX_FILE_SIZE, EDIT_ROOM);
  if (content) return std::move(*content);
  buffer::ReadError& error = content.error();
  switch (error.kind) {
    case buffer::ReadError::Kind::NotRegular:
      return std::unexpected(not_regular(path, std::move(error.message)));
    case buffer::ReadError::Kind::System: {
      // A socket cannot even be opened; name it rather than give ENXIO's text.
      struct stat st;
      if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return std::unexpected(not_regular(path, error.message));
      return std::unexpected(std::move(error.message));
    }
    default:
      return std::unexpected(std::move(error.message));
  }
}

}  // namespace gui

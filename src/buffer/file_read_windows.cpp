#include "buffer/file_io_windows.hpp"
#include "buffer/file_read.hpp"
#include "text/utf8.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "text/wide.hpp"

namespace buffer {

std::expected<std::string, std::string> read_whole_file_windows(const std::filesystem::path& path) {
  // Others may go on reading, writing, renaming or deleting it meanwhile.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(text::system_error_text(GetLastError()));
  // The size is only a hint: the file may change while it is read.
  std::size_t want = 4096;
  LARGE_INTEGER size;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
    want = std::max(want, static_cast<std::size_t>(size.QuadPart) + 1);
  std::string data;
  std::size_t used = 0;
  DWORD err = 0;
  bool at_end = false;
  while (!at_end && err == 0) {
    data.resize(std::max(want, data.size()));
    while (used < data.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - used, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(file, data.data() + used, chunk, &got, nullptr)) {
        err = GetLastError();
        break;
      }
      if (got == 0) {
        at_end = true;
        break;
      }
      used += got;
    }
    want = data.size() * 2;
  }
  CloseHandle(file);
  if (err != 0) return std::unexpected(text::system_error_text(err));
  data.resize(used);
  return data;
}

std::expected<std::string, ReadError> read_text_file(const std::filesystem::path& path, std::uint64_t limit) {
  // Only regular files: a folder, a pipe or a device is refused by its attributes.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return std::unexpected(ReadError{ReadError::Kind::NotRegular, std::string(NOT_REGULAR_TEXT)});
  auto data = read_whole_file_windows(path);
  if (!data) return std::unexpected(ReadError{ReadError::Kind::System, std::move(data.error())});
  if (data->size() > limit) return std::unexpected(ReadError{ReadError::Kind::TooLarge, std::string(TOO_LARGE_TEXT)});
  if (!text::is_valid_utf8(*data))
    return std::unexpected(ReadError{ReadError::Kind::InvalidUtf8, std::string(INVALID_UTF8_TEXT)});
  return std::move(*data);
}

}  // namespace buffer

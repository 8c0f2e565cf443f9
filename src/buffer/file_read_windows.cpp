// Windows: the same promise as on POSIX, with the file system's own calls.
#include "buffer/file_read.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "text/utf8.hpp"
#include "text/wide.hpp"

namespace buffer {
namespace {

std::unexpected<ReadError> system_error(DWORD code) {
  return std::unexpected(ReadError{ReadError::Kind::System, text::system_error_text(code)});
}

std::unexpected<ReadError> error(ReadError::Kind kind, std::string_view text) {
  return std::unexpected(ReadError{kind, std::string(text)});
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Reads until the end of the file or until `cap` bytes are in; the caller
// learns from the size whether the file went on past what it may hold.
std::expected<std::string, DWORD> read_at_most(HANDLE file, std::size_t hint, std::size_t cap, std::size_t spare) {
  std::size_t want = std::min(std::max<std::size_t>(hint, 4096), cap);
  std::string data;
  std::size_t used = 0;
  DWORD err = 0;
  bool at_end = false;
  while (!at_end && err == 0 && used < cap) {
    if (data.capacity() < want + spare) data.reserve(want + spare);
    data.resize(want);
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
    want = std::min(data.size() * 2, cap);
  }
  if (err != 0) return std::unexpected(err);
  data.resize(used);
  return data;
}

}  // namespace

std::expected<std::string, ReadError> read_text_file(const std::filesystem::path& path, std::uint64_t limit,
                                                     std::size_t spare) {
  // Others may go on reading, writing, renaming or deleting it meanwhile.
  // Backup semantics let a folder be opened, so it is refused by its type
  // below like on POSIX rather than by "access denied"; opening a pipe's
  // client end or a device never waits.
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
                                nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return system_error(GetLastError());
  // The type is checked on what was opened, not on the name, which may have
  // changed in between: consoles, pipes, sockets and devices are not disk files.
  SetLastError(NO_ERROR);
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    if (GetLastError() != NO_ERROR) return system_error(GetLastError());
    return error(ReadError::Kind::NotRegular, NOT_REGULAR_TEXT);
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return system_error(GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return error(ReadError::Kind::NotRegular, NOT_REGULAR_TEXT);
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (size > limit) return error(ReadError::Kind::TooLarge, TOO_LARGE_TEXT);

  // The size is only a hint (the file may grow while it is read): one byte
  // past the limit is read to tell a file of exactly the limit from a larger one.
  const std::size_t cap = static_cast<std::size_t>(limit) + 1;
  auto data = read_at_most(file.get(), static_cast<std::size_t>(size) + 1, cap, spare);
  if (!data) return system_error(data.error());
  if (data->size() > limit) return error(ReadError::Kind::TooLarge, TOO_LARGE_TEXT);
  if (!text::is_valid_utf8(*data)) return error(ReadError::Kind::InvalidUtf8, INVALID_UTF8_TEXT);
  return std::move(*data);
}

}  // namespace buffer

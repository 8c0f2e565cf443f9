// Windows: the same promise as on POSIX, with the file system's own calls.
// The new bytes go to a temporary file in the target's folder, are flushed,
// and then ReplaceFileW puts them in place (keeping the target's attributes
// and access rights), or MoveFileExW where there is no target yet.
#include "buffer/file_write.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <random>

#include "text/wide.hpp"

namespace buffer {
namespace {

namespace fs = std::filesystem;

std::unexpected<std::string> os_error(DWORD code) { return std::unexpected(text::system_error_text(code)); }

DWORD write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

// Closes the handle; the first error of writing, flushing or closing wins.
DWORD finish(HANDLE file, DWORD err) {
  if (err == 0 && !FlushFileBuffers(file)) err = GetLastError();
  if (!CloseHandle(file) && err == 0) err = GetLastError();
  return err;
}

// Last resort: overwrite the file itself, cutting it short only after the
// new bytes are written.
std::expected<void, std::string> write_in_place(const fs::path& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os_error(GetLastError());
  DWORD err = write_all(file, bytes);
  if (err == 0 && !SetEndOfFile(file)) err = GetLastError();
  err = finish(file, err);
  if (err != 0) return os_error(err);
  return {};
}

// A new file beside the target that nobody else has: hidden, named after it.
std::expected<std::pair<HANDLE, fs::path>, DWORD> create_temporary(const fs::path& dir, const fs::path& name) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path temp = dir / (L"." + name.native() + L"." + std::to_wstring(random() % 1000000000) + L".tmp");
    const HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE) return std::pair{file, temp};
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) return std::unexpected(err);
  }
  return std::unexpected(static_cast<DWORD>(ERROR_FILE_EXISTS));
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const fs::path& path, std::string_view bytes) {
  // A symbolic link is written through to its target and stays a link.
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(path, ec)) {
    target = fs::weakly_canonical(path, ec);
    if (ec) target = path;
  }
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return os_error(GetLastError());
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return os_error(ERROR_DIRECTORY);

  if (exists) {
    // A file another program holds open without letting others delete it
    // cannot be replaced, only written in place if at all; finding that out
    // first writes no temporary file in vain (and spares Wine's ReplaceFileW,
    // which leaves a stray file of its own behind when it fails).
    const HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return write_in_place(target, bytes);
    CloseHandle(probe);
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  auto created = create_temporary(dir, target.filename());
  if (!created) {
    // A folder we may not create files in: the file itself may still be writable.
    if (created.error() == ERROR_ACCESS_DENIED) return write_in_place(target, bytes);
    return os_error(created.error());
  }
  const auto [file, temp] = *created;
  if (const DWORD err = finish(file, write_all(file, bytes)); err != 0) {
    DeleteFileW(temp.c_str());
    return os_error(err);
  }
  // The temporary was made hidden so a crash leaves nothing in plain sight;
  // the file in place must not be.
  SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (exists && ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                             nullptr))
    return {};
  if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  const DWORD err = GetLastError();
  DeleteFileW(temp.c_str());
  // E.g. a read-only target or one another program holds open without
  // sharing deletion: writing in place may still be allowed.
  if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION) return write_in_place(target, bytes);
  return os_error(err);
}

}  // namespace buffer

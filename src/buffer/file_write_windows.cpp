// Windows: the same promise as on POSIX, with the file system's own calls.
// The new bytes go to a temporary file in the target's folder, are flushed,
// and then ReplaceFileW puts them in place, which keeps what the file is:
// its attributes, access rights and alternate data streams. Where that
// cannot be done the file is rewritten through its own handle, never
// replaced by one that lost them.
#include "buffer/file_write.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <random>

#include "buffer/in_place_write.hpp"
#include "text/wide.hpp"

namespace buffer {
namespace {

namespace fs = std::filesystem;

// What a user or the system set on a file and a replacement must carry.
constexpr DWORD KEPT_ATTRIBUTES = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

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

std::expected<void, std::string> done_or_error(BOOL ok) {
  if (!ok) return os_error(GetLastError());
  return {};
}

// The file itself, opened for reading and writing alongside a program that
// holds it open and lets others write.
std::expected<void, std::string> write_in_place(const fs::path& path, std::string_view bytes) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return os_error(GetLastError());
  const auto seek = [file](std::uint64_t to) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(to);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  };
  const InPlaceFile ops{
      .read_all = [&]() -> std::expected<std::string, std::string> {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size) || !seek(0)) return os_error(GetLastError());
        std::string old(static_cast<std::size_t>(size.QuadPart), '\0');
        std::size_t got = 0;
        while (got < old.size()) {
          DWORD n = 0;
          const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(old.size() - got, 1u << 30));
          if (!ReadFile(file, old.data() + got, chunk, &n, nullptr)) return os_error(GetLastError());
          if (n == 0) break;
          got += n;
        }
        old.resize(got);
        return old;
      },
      .resize = [&](std::uint64_t size) { return done_or_error(seek(size) && SetEndOfFile(file)); },
      .write_from_start = [&](std::string_view new_bytes) -> std::expected<void, std::string> {
        if (!seek(0)) return os_error(GetLastError());
        if (const DWORD err = write_all(file, new_bytes); err != 0) return os_error(err);
        return {};
      },
      .flush = [&]() { return done_or_error(FlushFileBuffers(file)); },
  };
  auto result = rewrite_in_place(ops, bytes);
  if (!CloseHandle(file) && result) return os_error(GetLastError());
  return result;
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

// 0 when this process may open the file with `access` while others have it
// open, else the system's error.
DWORD try_open(const fs::path& path, DWORD access) {
  const HANDLE probe = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(probe);
  return 0;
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
    // Windows refuses to open a read-only file for writing, but an emulator
    // run by an administrator may not: the attribute is the user's word.
    if (attributes & FILE_ATTRIBUTE_READONLY) return os_error(ERROR_ACCESS_DENIED);
    // The file itself must be writable: a replacement only asks for a
    // writable folder, and would let a save replace a read-only file (or
    // one whose access rights forbid writing).
    if (const DWORD err = try_open(target, GENERIC_WRITE); err != 0) return os_error(err);
    // A file another program holds open without letting others delete it
    // cannot be replaced, only written in place; finding that out first
    // writes no temporary file in vain (and spares Wine's ReplaceFileW,
    // which leaves a stray file of its own behind when it fails).
    if (try_open(target, DELETE) != 0) return write_in_place(target, bytes);
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(L".");
  auto created = create_temporary(dir, target.filename());
  if (!created) {
    // A folder we may not create files in: the file itself may still be writable.
    if (exists && created.error() == ERROR_ACCESS_DENIED) return write_in_place(target, bytes);
    return os_error(created.error());
  }
  const auto [file, temp] = *created;
  if (const DWORD err = finish(file, write_all(file, bytes)); err != 0) {
    DeleteFileW(temp.c_str());
    return os_error(err);
  }
  // The temporary was made hidden so a crash leaves nothing in plain sight;
  // it now gets the attributes the file had, or none for a new file.
  // ReplaceFileW would carry them over itself; Wine's does not.
  const DWORD kept = exists ? attributes & KEPT_ATTRIBUTES : 0;
  SetFileAttributesW(temp.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  if (!exists) {
    // Not over a file that appeared meanwhile: that one was never checked.
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD err = GetLastError();
    DeleteFileW(temp.c_str());
    return os_error(err);
  }
  // No merge errors ignored: a replacement that could not keep the file's
  // access rights or attributes is no replacement.
  if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, 0, nullptr, nullptr)) return {};
  const DWORD err = GetLastError();
  if (err == ERROR_UNABLE_TO_MOVE_REPLACEMENT && GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
    // The old file is gone and the new bytes are only in the temporary:
    // they must get the name, whatever else is lost.
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    return os_error(GetLastError());
  }
  DeleteFileW(temp.c_str());
  return write_in_place(target, bytes);
}

}  // namespace buffer

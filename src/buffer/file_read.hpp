#pragma once
// Reading a whole text file, safely: only regular files, never blocking on
// a pipe or device, never more than the size limit. Shared by both programs.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace buffer {

// Files larger than this are refused.
inline constexpr std::uint64_t MAX_FILE_SIZE = 8388608;

// Descriptions carried by the errors that are not the system's own.
inline constexpr std::string_view NOT_REGULAR_TEXT = "não é um arquivo comum";
inline constexpr std::string_view TOO_LARGE_TEXT = "arquivo maior que 8 MB";
inline constexpr std::string_view INVALID_UTF8_TEXT = "stream did not contain valid UTF-8";

struct ReadError {
  enum class Kind {
    System,      // open or read failed: `message` is the system's description
    NotRegular,  // a folder, pipe, device or socket: NOT_REGULAR_TEXT
    TooLarge,    // more than the limit: TOO_LARGE_TEXT
    InvalidUtf8, // INVALID_UTF8_TEXT
  };
  Kind kind = Kind::System;
  std::string message;
};

// The whole content of the regular file at `path` (links followed), which
// must be valid UTF-8 and at most `limit` bytes. The size is checked on the
// bytes actually read, so a file that grows meanwhile, or whose metadata
// claims less than it holds, is still refused past the limit. Opening never
// waits for a pipe's writer. The string gets `spare` bytes of room past the
// content, left untouched, so that the first edits do not move it.
std::expected<std::string, ReadError> read_text_file(const std::filesystem::path& path,
                                                     std::uint64_t limit = MAX_FILE_SIZE, std::size_t spare = 0);

}  // namespace buffer

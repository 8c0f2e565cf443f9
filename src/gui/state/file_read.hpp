#pragma once
// Reading a workspace file whole for the desktop program, without ever
// blocking the window on something that is not a regular file.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "buffer/file_read.hpp"

namespace gui {

// Files larger than this are refused; a file of exactly this size is read.
inline constexpr std::uint64_t MAX_FILE_SIZE = buffer::MAX_FILE_SIZE;
// Room the text is read with for typing: an 8 MiB text that had to grow at
// the first keys would be copied whole, and the allocator, once such a
// block is given back, keeps later large blocks for good.
inline constexpr std::size_t EDIT_ROOM = 64 * 1024;

// The whole content of a regular file as UTF-8 text. Errors carry the
// system's text, "arquivo maior que 8 MB", "stream did not contain valid
// UTF-8", or a description of why something that is not a regular file
// (a FIFO, a device, a socket) is not read. Never reads more than
// MAX_FILE_SIZE bytes, even when the file grows while it is read.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path);

}  // namespace gui

#pragma once
// Replacing a file's content without ever leaving it half-written.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace buffer {

// Added to a failed save's error when the old bytes could not be put back.
inline constexpr std::string_view NOT_RESTORED_TEXT = "não foi possível restaurar o conteúdo anterior";

// Replaces the whole content of `path` with `bytes`, creating the file when
// missing; a failure at any point (disk full, quota, file-size limit, I/O
// error) leaves the old content as it was. Only a regular file is written:
// anything else fails with NOT_REGULAR_TEXT. An existing target must itself
// be writable by this process (else "Permission denied" and nothing
// changes). A symbolic link is written through to the file it points to and
// stays a link.
//
// The bytes go to a temporary file beside the target, private to its owner
// until it has the target's owner, group, mode and extended attributes, are
// flushed to disk and then renamed over it. Where a rename cannot be used (a
// file with several hard links, a folder we may not create files in, an
// owner or attribute we may not give the new file) the file is rewritten in
// place: its new size is reserved first, so a full disk or a size limit
// fails before any byte changes, and the old bytes are put back if anything
// fails later; if even that fails, the error says so (NOT_RESTORED_TEXT).
// Errors carry the operating system's text.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes);

}  // namespace buffer

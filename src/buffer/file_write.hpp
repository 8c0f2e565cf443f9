#pragma once
// Replacing a file's content without ever leaving it half-written.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace buffer {

// Replaces the whole content of `path` with `bytes`, creating the file when
// missing. The bytes go to a temporary file beside the target, are flushed
// to disk and then renamed over it, so a failure at any point (disk full,
// quota, file-size limit, I/O error) leaves the old content intact. An
// existing target must itself be writable by this process (else "Permission
// denied" and nothing changes), and the replacement keeps its owner, group,
// mode and extended attributes; a symbolic link is written through to the
// file it points to and stays a link. Where a rename cannot be used (a file
// with several hard links, something other than a regular file, a folder we
// may not create files in, an owner or attribute we may not give the new
// file) the file is rewritten in place instead. Errors carry the operating
// system's text.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes);

}  // namespace buffer

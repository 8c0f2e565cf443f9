#pragma once
// Reading a whole file on Windows, by its wide path.
#include <expected>
#include <filesystem>
#include <string>

namespace buffer {

std::expected<std::string, std::string> read_whole_file_windows(const std::filesystem::path& path);

}  // namespace buffer

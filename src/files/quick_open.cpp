#include "files/quick_open.hpp"

namespace files {

std::vector<std::filesystem::path> quick_open_matches(const FileTree&, std::string_view) { return {}; }

}  // namespace files

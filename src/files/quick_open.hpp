#pragma once
// Quick open: the tree's files whose root-relative path contains the query's
// characters in order, ignoring case. No scoring: results keep tree order.
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "files/file_tree.hpp"

namespace files {

inline constexpr std::size_t MAX_QUICK_OPEN_RESULTS = 200;

// The full paths of the matching file rows (folders never match), at most
// MAX_QUICK_OPEN_RESULTS, in `entries` order; rows under collapsed folders count.
std::vector<std::filesystem::path> quick_open_matches(const FileTree& tree, std::string_view query);

}  // namespace files

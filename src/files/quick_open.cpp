#include "files/quick_open.hpp"

#include <string>

#include "files/tree_index.hpp"
#include "text/case.hpp"
#include "text/path.hpp"
#include "text/utf8.hpp"

namespace files {
namespace fs = std::filesystem;

namespace {

// Greedy in-order search. `wanted` holds whole UTF-8 encodings, and in valid
// UTF-8 a lead byte never matches a continuation byte, so a byte search finds
// the next equal character and never a piece of one.
bool contains_in_order(std::string_view haystack, const std::vector<std::string_view>& wanted) {
  std::size_t pos = 0;
  for (const auto c : wanted) {
    pos = haystack.find(c, pos);
    if (pos == std::string_view::npos) return false;
    pos += c.size();
  }
  return true;
}

}  // namespace

std::vector<fs::path> quick_open_matches(const FileTree& tree, std::string_view query) {
  const std::string lowered = text::to_lower(text::to_valid_utf8(query));
  std::vector<std::string_view> wanted;
  const text::scalars chars(lowered);
  for (auto it = chars.begin(); it != chars.end();) {
    const std::size_t from = it.byte();
    ++it;
    wanted.push_back(std::string_view(lowered).substr(from, it.byte() - from));
  }

  // The texts lowered at construction serve only rows that are still as scanned.
  const FileTree::Derived* derived =
      tree.derived_ && tree.derived_->root_native == text::native_text(tree.root) ? tree.derived_.get()
                                                                        : nullptr;
  std::vector<fs::path> matches;
  std::string scratch;
  for (std::size_t i = 0; i < tree.entries.size(); ++i) {
    const TreeEntry& entry = tree.entries[i];
    if (entry.is_folder) continue;
    if (!wanted.empty()) {
      std::string_view searched;
      if (derived && i < derived->sources.size() && derived->sources[i] == text::native_text(entry.path)) {
        searched = derived->lowered[i];
      } else {
        scratch = text::to_lower(tree.display_path(entry.path));
        searched = scratch;
      }
      if (!contains_in_order(searched, wanted)) continue;
    }
    matches.push_back(entry.path);
    if (matches.size() == MAX_QUICK_OPEN_RESULTS) break;
  }
  return matches;
}

}  // namespace files

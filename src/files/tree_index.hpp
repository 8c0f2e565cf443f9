#pragma once
// Private to files/: what the scan lets us compute once so that the per-frame
// operations (visible_rows, quick_open_matches) stay cheap.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "files/file_tree.hpp"

namespace files {

// One distinct parent path met while walking up from the rows.
struct Ancestor {
  std::int32_t up = -1;  // the ancestor's own parent, or -1 when it has none
  bool is_root = false;  // equal to the tree's root, where the upward walk stops
};

struct FileTree::Derived {
  // What the facts below were made from; compared on use.
  std::string root_native;
  std::vector<std::string> sources;
  // Lower-cased display_path of each row.
  std::vector<std::string> lowered;
  // Parents are interned before their children, so one forward pass settles them.
  std::vector<Ancestor> ancestors;
  std::unordered_map<std::string, std::int32_t> ancestor_by_key;
  // Ancestor id of each row's parent, or -1 when the row has no parent.
  std::vector<std::int32_t> row_parent;

  static Derived of(const FileTree& tree);
  // Interns the path of the first k of `keys`' components, its parents first,
  // so that ids grow downwards; k >= first (1 for absolute paths).
  std::int32_t intern(const std::vector<std::string>& keys, std::size_t k, std::size_t first,
                      const std::string& root_key);
  // True when `root` and every row's path are still those the facts were made from.
  bool made_from(const FileTree& tree) const;
};

// One text per component-equal class of paths ("a//b/" and "a/b" give the same).
std::string component_key(const std::filesystem::path& p);

}  // namespace files

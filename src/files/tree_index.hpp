#pragma once
// Private to files/: what the scan lets us compute once so that the per-frame
// operations (visible_rows, quick_open_matches) stay cheap.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/file_tree.hpp"

namespace files {

// One distinct parent path met while walking up from the rows.
struct Ancestor {
  std::int32_t up = -1;  // the ancestor's own parent, or -1 when it has none
  bool is_root = false;  // equal to the tree's root, where the upward walk stops
};

// Texts packed end to end: walked once per frame, so they should sit together.
class TextList {
 public:
  void add(std::string_view s) {
    chars_ += s;
    ends_.push_back(chars_.size());
  }
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(chars_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string chars_;
  std::vector<std::size_t> ends_;
};

struct FileTree::Derived {
  // What the facts below were made from; compared on use.
  std::string root_native;
  TextList sources;
  // Lower-cased display_path of each row.
  TextList lowered;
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

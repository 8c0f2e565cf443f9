#pragma once
// The workspace tree: one synchronous scan of a folder into a flat list of rows
// in display order. Expanding and collapsing never touches the disk again; the
// set of collapsed folder paths decides which rows are visible.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace files {

// Rows deeper than this are never listed; a folder at this depth shows no contents.
inline constexpr std::size_t MAX_DEPTH = 10;
// The scan stops after this many rows, cutting the pre-order sequence short.
inline constexpr std::size_t MAX_ENTRIES = 4000;

struct TreeEntry {
  // The listing folder's path joined with the name, so it always begins with the root.
  std::filesystem::path path;
  // 0 for a direct child of the root.
  std::size_t depth = 0;
  // Follows links; false when the metadata cannot be read.
  bool is_folder = false;
};

// Hash and equality by path component, so "a//b/" and "a/b" are one member.
struct PathHash {
  std::size_t operator()(const std::filesystem::path& p) const;
};
struct PathEqual {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const;
};
using PathSet = std::unordered_set<std::filesystem::path, PathHash, PathEqual>;

// False for dot names and for exactly "target" or "node_modules" (case-sensitive).
bool is_listed_name(std::string_view name);

class FileTree {
 public:
  // Scans `root` completely; a root that cannot be listed gives no rows.
  explicit FileTree(std::filesystem::path root);

  // Exactly as given: neither made absolute nor normalised. Never changes.
  std::filesystem::path root;
  // Display order (pre-order, folders first, names lower-cased); at most MAX_ENTRIES.
  // Filled by the constructor and never changed afterwards.
  std::vector<TreeEntry> entries;
  PathSet collapsed;
  // Index among the visible rows (not into `entries`); terminal explorer only.
  std::size_t selected = 0;
  // First visible row shown by the terminal explorer; written back by the drawing.
  std::size_t scroll = 0;

  // Indices into `entries` of the rows not hidden under a collapsed folder.
  std::vector<std::size_t> visible_rows() const;
  bool is_collapsed(const std::filesystem::path& folder) const;
  void toggle_collapsed(const std::filesystem::path& folder);
  // Moves `selected` by `step`, clamped to the visible rows; nothing when none are.
  void move_selection(std::ptrdiff_t step);
  std::optional<TreeEntry> selected_entry() const;
  // Collapses or expands the selected row when it is a folder.
  void toggle_selected();
  // The path below the root ("" for the root itself), or the whole path when
  // it lies outside the root; as UTF-8 text.
  std::string display_path(const std::filesystem::path& path) const;


 private:
  // Facts computed once from the scan (never from `collapsed`). Private so that
  // nothing can edit them; they are checked against `root` and `entries` on
  // use, so they never stand in for rows they were not made from.
  struct Derived;
  std::shared_ptr<const Derived> derived_;

  friend std::vector<std::filesystem::path> quick_open_matches(const FileTree& tree,
                                                               std::string_view query);
};

}  // namespace files

/*
 * Scans a folder once into a flat pre-order list of rows and works out which rows show from the
 * set of collapsed folders. The constructor runs the scan first and then builds `Derived` from the
 * finished list, storing for each row the id of its parent in a table of shared ancestor folders.
 * `visible_rows` uses that table while it still matches the tree and otherwise walks up from each
 * row. Selection works on positions in the visible list, so each move or lookup recomputes that
 * list.
 */
#include "files/file_tree.hpp"

#include <algorithm>
#include <system_error>

#include "files/tree_index.hpp"
#include "text/case.hpp"
#include "text/path.hpp"

namespace files {
namespace fs = std::filesystem;

// Paths are keyed by their components joined with "/". `Derived::of` builds its prefix keys by the
// same rule, and `visible_rows` looks collapsed folders up by this key, so the two must stay in
// step.
std::string component_key(const fs::path& p) {
  std::string key;
  for (const auto& part : text::components(p)) {
    if (!key.empty()) key.push_back('/');
    key += part;
  }
  return key;
}

// Must agree with `PathEqual`: two paths that compare equal have to give the same key here, or set
// lookups would miss.
std::size_t PathHash::operator()(const fs::path& p) const {
  return std::hash<std::string>{}(component_key(p));
}

bool PathEqual::operator()(const fs::path& a, const fs::path& b) const {
  return text::paths_equal(a, b);
}

// Judges the name alone, so a plain file called "target" is dropped too, and a dropped folder
// takes its whole subtree with it.
bool is_listed_name(std::string_view name) {
  if (name.starts_with('.')) return false;
  return name != "target" && name != "node_modules";
}

namespace {

struct Item {
  fs::path path;
  std::string sort_key;
  bool is_folder;
};

// `folder` may refer to a path inside `entries`, which a push_back can reallocate; it is therefore
// read only to open the iterator, before any row is added.
void scan_folder(const fs::path& folder, std::size_t depth, std::vector<TreeEntry>& entries) {
  if (depth > MAX_DEPTH || entries.size() >= MAX_ENTRIES) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;

  std::vector<Item> items;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    // A failed read ends the listing; what was read so far still counts.
    if (ec) break;
    const std::string name = text::path_to_text(it->path().filename());
    if (!is_listed_name(name)) continue;
    std::error_code meta;
    const bool is_folder = it->is_directory(meta) && !meta;
    items.push_back({it->path(), text::to_lower(name), is_folder});
  }

  // Names that differ only in case get equal keys and keep the order the directory gave them.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.is_folder != b.is_folder) return a.is_folder;
    return a.sort_key < b.sort_key;  // char_traits compares as unsigned bytes
  });

  for (auto& item : items) {
    entries.push_back({std::move(item.path), depth, item.is_folder});
    if (item.is_folder) scan_folder(entries.back().path, depth + 1, entries);
    if (entries.size() >= MAX_ENTRIES) return;
  }
}

// The plain upward walk: stop at a collapsed ancestor (hidden), or
// at the root or the top of the path (visible).
bool hidden_by_walk(const FileTree& tree, const fs::path& path) {
  auto folder = text::parent(path);
  while (folder) {
    if (tree.collapsed.contains(*folder)) return true;
    if (text::paths_equal(*folder, tree.root)) return false;
    folder = text::parent(*folder);
  }
  return false;
}

}  // namespace

// Recurses to the parent prefix before taking an id, so `up` is always smaller than the entry's
// own id; `visible_rows` relies on that order.
std::int32_t FileTree::Derived::intern(const std::vector<std::string>& keys, std::size_t k,
                                       std::size_t first, const std::string& root_key) {
  if (auto found = ancestor_by_key.find(keys[k]); found != ancestor_by_key.end())
    return found->second;
  const std::int32_t up = k > first ? intern(keys, k - 1, first, root_key) : -1;
  const auto id = static_cast<std::int32_t>(ancestors.size());
  ancestors.push_back({up, keys[k] == root_key});
  ancestor_by_key.emplace(keys[k], id);
  return id;
}

FileTree::Derived FileTree::Derived::of(const FileTree& tree) {
  Derived d;
  d.root_native = text::native_text(tree.root);
  const std::string root_key = component_key(tree.root);
  d.row_parent.reserve(tree.entries.size());

  for (const auto& entry : tree.entries) {
    d.sources.add(text::native_text(entry.path));
    d.lowered.add(text::to_lower(tree.display_path(entry.path)));

    // Ancestors by component prefix; a relative path's walk ends at the empty
    // path, an absolute one's at its root (mirroring text::parent).
    const auto parts = text::components(entry.path);
    const std::size_t first = (!parts.empty() && text::is_root_component(parts[0])) ? 1 : 0;
    std::vector<std::string> keys;  // keys[k]: key of the first k components
    keys.emplace_back();
    for (const auto& part : parts) {
      std::string k = keys.back();
      if (!k.empty()) k.push_back('/');
      k += part;
      keys.push_back(std::move(k));
    }
    // For "ws/src/a.cpp" the keys are "", "ws", "ws/src" and the full path; with `first` 0 the
    // row's parent is keys[2], "ws/src", whose chain runs on through "ws" to "".
    const std::int32_t id =
        parts.size() > first ? d.intern(keys, parts.size() - 1, first, root_key) : -1;
    d.row_parent.push_back(id);
  }
  return d;
}

// `root` and `entries` are public, so the paths are compared afresh on each use; one changed path
// rejects the whole table.
bool FileTree::Derived::made_from(const FileTree& tree) const {
  if (text::native_text(tree.root) != root_native || tree.entries.size() != sources.size()) return false;
  for (std::size_t i = 0; i < sources.size(); ++i)
    if (text::native_text(tree.entries[i].path) != sources[i]) return false;
  return true;
}

FileTree::FileTree(fs::path r) : root(std::move(r)) {
  scan_folder(root, 0, entries);
  derived_ = std::make_shared<const Derived>(Derived::of(*this));
}

std::vector<std::size_t> FileTree::visible_rows() const {
  std::vector<std::size_t> rows;
  rows.reserve(entries.size());
  if (collapsed.empty()) {
    for (std::size_t i = 0; i < entries.size(); ++i) rows.push_back(i);
    return rows;
  }
  if (!derived_ || !derived_->made_from(*this)) {
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (!hidden_by_walk(*this, entries[i].path)) rows.push_back(i);
    return rows;
  }

  const Derived& d = *derived_;
  // hidden[a]: the walk that reaches ancestor a ends on a collapsed folder.
  std::vector<char> hidden(d.ancestors.size(), 0);
  for (const auto& folder : collapsed) {
    auto found = d.ancestor_by_key.find(component_key(folder));
    if (found != d.ancestor_by_key.end()) hidden[found->second] = 1;
  }
  // One forward pass is enough because parents come first. The root inherits nothing from above,
  // yet collapsing the root itself hides every row below it, as in `hidden_by_walk`.
  for (std::size_t a = 0; a < d.ancestors.size(); ++a) {
    const Ancestor& anc = d.ancestors[a];
    if (!hidden[a] && !anc.is_root && anc.up >= 0) hidden[a] = hidden[anc.up];
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Only the parent is consulted, so a collapsed folder's own row stays visible.
    const std::int32_t p = d.row_parent[i];
    if (p < 0 || !hidden[p]) rows.push_back(i);
  }
  return rows;
}

bool FileTree::is_collapsed(const fs::path& folder) const { return collapsed.contains(folder); }

void FileTree::toggle_collapsed(const fs::path& folder) {
  if (!collapsed.erase(folder)) collapsed.insert(folder);
}

void FileTree::move_selection(std::ptrdiff_t step) {
  const std::size_t count = visible_rows().size();
  if (count == 0) return;
  const std::size_t last = count - 1;
  // Unsigned arithmetic throughout, so no step can overflow.
  if (step < 0) {
    // Negating after the cast also handles the most negative step. From row 5, a step of -3 gives
    // `back` 3 and lands on row 2; -9 stops at 0.
    const std::size_t back = std::size_t{0} - static_cast<std::size_t>(step);
    selected = back > selected ? 0 : std::min(selected - back, last);
  } else {
    const auto forward = static_cast<std::size_t>(step);
    // Compares with the room left instead of adding first: with `last` 5 and `selected` 2, a step
    // of 4 exceeds the 3 left and stops at 5.
    selected = selected >= last || forward >= last - selected ? last : selected + forward;
  }
}

// Empty when `selected` lies past the visible rows, which can happen after a collapse because
// `toggle_collapsed` leaves `selected` alone.
std::optional<TreeEntry> FileTree::selected_entry() const {
  const auto rows = visible_rows();
  if (selected >= rows.size()) return std::nullopt;
  return entries[rows[selected]];
}

void FileTree::toggle_selected() {
  const auto entry = selected_entry();
  if (entry && entry->is_folder) toggle_collapsed(entry->path);
}

std::string FileTree::display_path(const fs::path& path) const {
  if (auto below = text::strip_prefix(path, root)) return text::path_to_text(*below);
  return text::path_to_text(path);
}

}  // namespace files

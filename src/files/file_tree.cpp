#include "files/file_tree.hpp"

namespace files {
namespace fs = std::filesystem;

struct FileTree::Derived {};

std::size_t PathHash::operator()(const fs::path&) const { return 0; }
bool PathEqual::operator()(const fs::path& a, const fs::path& b) const { return a == b; }
bool is_listed_name(std::string_view) { return true; }

FileTree::FileTree(fs::path r) : root(std::move(r)) {}
std::vector<std::size_t> FileTree::visible_rows() const { return {}; }
bool FileTree::is_collapsed(const fs::path&) const { return false; }
void FileTree::toggle_collapsed(const fs::path&) {}
void FileTree::move_selection(std::ptrdiff_t) {}
std::optional<TreeEntry> FileTree::selected_entry() const { return std::nullopt; }
void FileTree::toggle_selected() {}
std::string FileTree::display_path(const fs::path&) const { return {}; }

}  // namespace files

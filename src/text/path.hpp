#pragma once
// Path helpers shared by both programs. Paths are compared by component, so
// "a//b/" equals "a/b", while a relative and an absolute path always differ.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

inline constexpr const char* UNTITLED = "Sem título";

// The path as UTF-8 text with the platform separator; invalid sequences become U+FFFD.
std::string path_to_text(const std::filesystem::path& p);

// The final component (ignoring trailing separators and "."), or none for
// an empty path, a root, or a path ending in "..".
std::optional<std::filesystem::path> final_component(const std::filesystem::path& p);
// The same component as a view into the path's text, building no path.
std::optional<std::string_view> final_name(std::string_view path);

// The final component as text, or "Sem título" when there is none.
std::string display_name(const std::filesystem::path& p);

// Text after the last "." of the final component, lower-cased; empty when the
// name has no "." or only a leading one (".bashrc"), and for "a.".
std::string extension_lower(const std::filesystem::path& p);

// The path without its final component ("a" gives ""), or none for a root or empty path.
std::optional<std::filesystem::path> parent(const std::filesystem::path& p);

// Components: a leading "/" for absolute paths, then the names; "." is kept
// only at the start of a relative path.
std::vector<std::string> components(const std::filesystem::path& p);

// A displayed path cut from its start to fit `max_chars` characters: "…"
// followed by as many of its last components (with their separators) as
// fit, always the final one, so the result may still be longer. A path that
// fits, or whose shortened form would be no shorter, comes back unchanged.
std::string shorten_path_start(std::string_view path, std::size_t max_chars);

bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);
bool path_starts_with(const std::filesystem::path& p, const std::filesystem::path& prefix);

// p relative to base when base is a component prefix of p (an equal path gives "").
std::optional<std::filesystem::path> strip_prefix(const std::filesystem::path& p,
                                                  const std::filesystem::path& base);

}  // namespace text

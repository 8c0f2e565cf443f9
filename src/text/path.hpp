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

// The path's own text: on POSIX its bytes as stored; on Windows its UTF-16
// as UTF-8. Bind it with `const auto&`: on POSIX it is the path's own string.
#ifdef _WIN32
std::string native_text(const std::filesystem::path& p);
#else
inline const std::string& native_text(const std::filesystem::path& p) { return p.native(); }
#endif

// A path from UTF-8 text (on Windows never through the ANSI code page).
std::filesystem::path path_from_text(std::string_view s);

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

// Components: the root first ("/"; on Windows a drive such as C:\ or C:, or a
// share such as \\server\share\ too, either separator accepted), then the
// names; "." is kept only at the start of a relative path.
std::vector<std::string> components(const std::filesystem::path& p);
// True for the first component of an absolute (or drive-relative) path.
bool is_root_component(std::string_view part);

// A displayed path cut from its start to fit `max_chars` characters: "…"
// followed by as many of its last components (with their separators) as
// fit, always the final one, so the result may still be longer. A path that
// fits, or whose shortened form would be no shorter, comes back unchanged.
std::string shorten_path_start(std::string_view path, std::size_t max_chars);

// What the path names, links followed (file_type::none when the system
// cannot tell). A path ending in a separator names a folder only, as POSIX
// has it; Windows' own calls would find the file anyway or call the name
// invalid, so there such a path to anything else is not found either.
std::filesystem::file_status path_status(const std::filesystem::path& p);

bool paths_equal(const std::filesystem::path& a, const std::filesystem::path& b);
bool path_starts_with(const std::filesystem::path& p, const std::filesystem::path& prefix);

// p relative to base when base is a component prefix of p (an equal path gives "").
std::optional<std::filesystem::path> strip_prefix(const std::filesystem::path& p,
                                                  const std::filesystem::path& base);

}  // namespace text

/*
 * Works on paths as text, splitting them into a root and the names after it. root_end finds where
 * the names begin; components builds the list that parent, the comparisons and strip_prefix work
 * on, and join turns such a list back into text. final_name applies the same rules backwards from
 * the end without building the list, so the two must change together. Only path_status asks the
 * file system; elsewhere ".." is not resolved and no link is followed.
 */
#include "text/path.hpp"

#include "text/case.hpp"
#include "text/utf8.hpp"
#ifdef _WIN32
#include "text/wide.hpp"
#endif

namespace text {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char SEPARATOR = '\\';
// Must hold the same characters as is_separator: shorten_path_start searches with this set, the
// other functions with the predicate.
constexpr std::string_view SEPARATORS = "/\\";
bool is_separator(char c) { return c == '/' || c == '\\'; }
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The root of a Windows path as one component (C:\ or C: or \ or
// \\server\share\ whichever separators it was written with), and where the
// names after it begin.
struct Root {
  std::string text;
  std::size_t end = 0;
};

Root root_of(std::string_view s) {
  Root r;
  std::size_t i = 0;
  if (s.size() >= 2 && is_separator(s[0]) && is_separator(s[1])) {
    // A share: the server and share names belong to the root.
    i = 2;
    r.text = "\\\\";
    for (int name = 0; name < 2; ++name) {
      while (i < s.size() && is_separator(s[i])) ++i;
      const std::size_t from = i;
      while (i < s.size() && !is_separator(s[i])) ++i;
      r.text.append(s.substr(from, i - from));
      r.text.push_back(SEPARATOR);
    }
  } else if (s.size() >= 2 && is_drive_letter(s[0]) && s[1] == ':') {
    i = 2;
    r.text = s.substr(0, 2);
    // "C:foo" keeps the root "C:" while "C:/foo" gets "C:\", so a drive-relative path never equals
    // an absolute one.
    if (i < s.size() && is_separator(s[i])) r.text.push_back(SEPARATOR);
  } else if (!s.empty() && is_separator(s[0])) {
    r.text.push_back(SEPARATOR);
  }
  while (i < s.size() && is_separator(s[i])) ++i;
  r.end = i;
  return r;
}

std::size_t root_end(std::string_view s) { return root_of(s).end; }
#else
constexpr char SEPARATOR = '/';
constexpr std::string_view SEPARATORS = "/";
bool is_separator(char c) { return c == '/'; }

// Any run of leading slashes is one root: "//a" gives 2, and components then adds a single "/".
std::size_t root_end(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == '/') ++i;
  return i;
}
#endif

std::size_t find_separator(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (is_separator(s[i])) return i;
  return s.size();
}

// Components joined with the platform separator; a root component brings its own.
std::string join(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    // The root already ends the way it should, so {"/", "a", "b"} becomes "/a/b" and not "//a/b".
    if (!out.empty() && !(i == from + 1 && is_root_component(parts[from]))) out.push_back(SEPARATOR);
    out += parts[i];
  }
  return out;
}

}  // namespace

#ifdef _WIN32
std::string native_text(const fs::path& p) { return utf8_from_wide(p.native()); }
fs::path path_from_text(std::string_view s) { return fs::path(wide_from_utf8(s)); }
std::string path_to_text(const fs::path& p) { return native_text(p); }

bool is_root_component(std::string_view part) {
  return !part.empty() && (is_separator(part.back()) || part.back() == ':');
}
#else
fs::path path_from_text(std::string_view s) { return fs::path(std::string(s)); }
// Replaced bytes cannot be recovered, so the result is for showing; a path rebuilt from it may
// name another file.
std::string path_to_text(const fs::path& p) { return to_valid_utf8(p.native()); }

bool is_root_component(std::string_view part) { return part == "/"; }
#endif

std::vector<std::string> components(const fs::path& p) {
  const auto& s = native_text(p);
  std::vector<std::string> out;
#ifdef _WIN32
  Root root = root_of(s);
  std::size_t i = root.end;
  if (!root.text.empty()) out.push_back(std::move(root.text));
#else
  std::size_t i = root_end(s);
  if (i > 0) out.emplace_back("/");
#endif
  while (i < s.size()) {
    const std::size_t j = find_separator(s, i);
    std::string part = s.substr(i, j - i);
    // A "." survives only as the very first component: "./a" gives ".", "a", while "a/./b" gives
    // "a", "b" and "/." gives the root alone.
    if (!part.empty() && !(part == "." && !out.empty()))
      out.push_back(std::move(part));
    i = j;
    while (i < s.size() && is_separator(s[i])) ++i;
  }
  return out;
}

// "/home/ana/src/main.cpp" has 22 characters; with max_chars 14 the cut moves from "/main.cpp" to
// "/src/main.cpp", and "…/src/main.cpp" is exactly 14. Taking in "/ana" as well would need 18.
std::string shorten_path_start(std::string_view path, std::size_t max_chars) {
  constexpr std::string_view ELLIPSIS = "…";
  const std::size_t length = char_count(path);
  if (length <= max_chars) return std::string(path);
  std::size_t cut = path.find_last_of(SEPARATORS);
  if (cut == std::string_view::npos) return std::string(path);
  // Take in earlier components while the ellipsis and the tail still fit.
  while (cut > 0) {
    // The loop condition keeps cut above 0, so cut - 1 cannot wrap around.
    const std::size_t earlier = path.find_last_of(SEPARATORS, cut - 1);
    if (earlier == std::string_view::npos || 1 + char_count(path.substr(earlier)) > max_chars) break;
    cut = earlier;
  }
  // The ellipsis costs a character too: "a/longname" would become "…/longname", also 10 long, and
  // lose its start for nothing.
  if (1 + char_count(path.substr(cut)) >= length) return std::string(path);
  std::string out(ELLIPSIS);
  out += path.substr(cut);
  return out;
}

std::optional<fs::path> final_component(const fs::path& p) {
  const auto& s = native_text(p);
  if (const auto name = final_name(s)) return path_from_text(*name);
  return std::nullopt;
}

// The result points into `s`, so the text must outlive it.
std::optional<std::string_view> final_name(std::string_view s) {
  // The last of `components`, found from the end without splitting the rest:
  // names are asked for on every frame.
  const std::size_t root = root_end(s);
  std::size_t end = s.size();
  for (;;) {
    while (end > root && is_separator(s[end - 1])) --end;
    if (end <= root) return std::nullopt;  // nothing, or the root alone
    std::size_t begin = end;
    while (begin > root && !is_separator(s[begin - 1])) --begin;
    const std::string_view last = s.substr(begin, end - begin);
    // A "." is a component only when nothing comes before it.
    const bool first = root == 0 && begin == 0;
    // For "a/./" the first pass finds "." at index 2 and moves end there; the second pass trims
    // the slash and returns "a".
    if (last == "." && !first) {
      end = begin;
      continue;
    }
    if (last == "." || last == "..") return std::nullopt;
    return last;
  }
}

std::string display_name(const fs::path& p) {
  const auto name = final_component(p);
  return name ? path_to_text(*name) : std::string(UNTITLED);
}

std::string extension_lower(const fs::path& p) {
  // The reference keeps the text alive while `name` views it, even where native_text returns a new
  // string.
  const auto& s = native_text(p);
  const auto name = final_name(s);
  if (!name) return {};
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  // On POSIX a name may hold any bytes, so it is made valid UTF-8 before the case mapping.
  return to_lower(to_valid_utf8(name->substr(dot + 1)));
}

std::optional<fs::path> parent(const fs::path& p) {
  const auto parts = components(p);
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1 && is_root_component(parts[0])) return std::nullopt;
  // "/a" gives "/" and "a/b/" gives "a". A last ".." is dropped like a name, so "a/.." gives "a".
  return path_from_text(join(parts, 0, parts.size() - 1));
}

fs::file_status path_status(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  const auto& s = native_text(p);
  // A root such as "/" also ends in a separator, hence the size test. A status of none does not
  // count as existing and passes through unchanged.
  if (!fs::is_directory(st) && fs::exists(st) && s.size() > root_end(s) && is_separator(s.back()))
    return fs::file_status(fs::file_type::not_found);
  return st;
}

bool paths_equal(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

// Whole components are compared, so "/ab" does not start with "/a". An empty prefix matches every
// path.
bool path_starts_with(const fs::path& p, const fs::path& prefix) {
  const auto a = components(p);
  const auto b = components(prefix);
  if (b.size() > a.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::optional<fs::path> strip_prefix(const fs::path& p, const fs::path& base) {
  const auto a = components(p);
  const auto b = components(base);
  if (b.size() > a.size()) return std::nullopt;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return std::nullopt;
  // The rest begins after the base's components, so "/a/b/c" against "/a" gives "b/c" with no
  // leading separator.
  return path_from_text(join(a, b.size(), a.size()));
}

}  // namespace text

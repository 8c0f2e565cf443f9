#include "text/path.hpp"

#include "text/case.hpp"
#include "text/utf8.hpp"

namespace text {
namespace fs = std::filesystem;

std::string path_to_text(const fs::path& p) { return to_valid_utf8(p.native()); }

std::vector<std::string> components(const fs::path& p) {
  const std::string& s = p.native();
  std::vector<std::string> out;
  std::size_t i = 0;
  if (!s.empty() && s[0] == '/') {
    out.emplace_back("/");
    while (i < s.size() && s[i] == '/') ++i;
  }
  while (i < s.size()) {
    std::size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string part = s.substr(i, j - i);
    if (!part.empty() && !(part == "." && !out.empty()))
      out.push_back(std::move(part));
    i = j;
    while (i < s.size() && s[i] == '/') ++i;
  }
  return out;
}

std::string shorten_path_start(std::string_view path, std::size_t max_chars) {
  constexpr std::string_view ELLIPSIS = "…";
  const std::size_t length = char_count(path);
  if (length <= max_chars) return std::string(path);
  std::size_t cut = path.find_last_of('/');
  if (cut == std::string_view::npos) return std::string(path);
  // Take in earlier components while the ellipsis and the tail still fit.
  while (cut > 0) {
    const std::size_t earlier = path.find_last_of('/', cut - 1);
    if (earlier == std::string_view::npos || 1 + char_count(path.substr(earlier)) > max_chars) break;
    cut = earlier;
  }
  if (1 + char_count(path.substr(cut)) >= length) return std::string(path);
  std::string out(ELLIPSIS);
  out += path.substr(cut);
  return out;
}

std::optional<fs::path> final_component(const fs::path& p) {
  if (const auto name = final_name(p.native())) return fs::path(*name);
  return std::nullopt;
}

std::optional<std::string_view> final_name(std::string_view s) {
  // The last of `components`, found from the end without splitting the rest:
  // names are asked for on every frame.
  const std::size_t first_part = s.find_first_not_of('/');
  std::size_t end = s.size();
  for (;;) {
    while (end > 0 && s[end - 1] == '/') --end;
    if (end == 0) return std::nullopt;  // nothing, or the root alone
    const std::size_t slash = s.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view last = s.substr(begin, end - begin);
    // A "." is a component only when nothing comes before it.
    const bool first = s[0] != '/' && begin == first_part;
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
  const auto name = final_name(p.native());
  if (!name) return {};
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return to_lower(to_valid_utf8(name->substr(dot + 1)));
}

std::optional<fs::path> parent(const fs::path& p) {
  auto parts = components(p);
  if (parts.empty()) return std::nullopt;
  if (parts.size() == 1 && parts[0] == "/") return std::nullopt;
  parts.pop_back();
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += part;
  }
  return fs::path(out);
}

bool paths_equal(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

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
  std::string out;
  for (std::size_t i = b.size(); i < a.size(); ++i) {
    if (!out.empty()) out.push_back('/');
    out += a[i];
  }
  return fs::path(out);
}

}  // namespace text

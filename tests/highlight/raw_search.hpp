#pragma once
// Oniguruma searched directly, without the engine's pattern handling; kept
// apart from the tests because its header clashes with <regex.h>.
#include <string>
#include <utility>
#include <vector>

namespace highlight {

struct RawFound {
  int at;  // Oniguruma's result: a position, or ONIG_MISMATCH (or an error)
  std::vector<std::pair<int, int>> groups;
  bool operator==(const RawFound&) const = default;
};

// The result of searching `text` from every character (and its end); empty
// when the pattern does not compile.
std::vector<RawFound> raw_search_from_every_start(const std::string& pattern, const std::string& text);

// Oniguruma's own set search, position by position, from `start`: `at` is the
// winning pattern's index (or ONIG_MISMATCH), `groups` its groups.
RawFound raw_set_search(const std::vector<std::string>& patterns, const std::string& text, int start,
                        bool allow_a, bool allow_g);

}  // namespace highlight

#pragma once
// Full Unicode default case mappings (root locale) of valid UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The whole text lower-cased: final sigma applies, one character may become several.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// The first character of c's full lower-case mapping (U+0130 gives 'i').
char32_t lower_first(char32_t c);

// A text as find compares it: lower-cased as a whole (so the query and the
// line are mapped alike, "İ" to "i" and a combining dot above), as
// characters, with the character index in the text that each came from.
struct SearchText {
  std::u32string chars;
  std::vector<std::size_t> columns;  // columns[i]: where chars[i] came from; never decreasing
};
// Also folds the final sigma to σ: a word-final "Σ" lower-cases to "ς"
// in a whole text but to "σ" inside a longer word, so a query cut from the
// middle of a word must still find it. `out` keeps its storage.
void fold_for_search(std::string_view s, SearchText& out);

}  // namespace text

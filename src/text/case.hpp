#pragma once
// Full Unicode default case mappings (root locale) of valid UTF-8 text.
#include <string>
#include <string_view>

namespace text {

// The whole text lower-cased: final sigma applies, one character may become several.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// The first character of c's full lower-case mapping (U+0130 gives 'i').
char32_t lower_first(char32_t c);

}  // namespace text

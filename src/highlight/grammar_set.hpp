#pragma once
// The built-in grammar set: names, extensions and the TextMate scope serving
// each grammar, in set order (the order decides between shared extensions).

#include <cstddef>
#include <string_view>
#include <vector>

namespace highlight {

struct GrammarEntry {
  std::string_view name;                     // e.g. "C++"
  std::vector<std::string_view> extensions;  // exact case as in the set (compare folding A-Z only)
  std::string_view scope;                    // TextMate scope to load, "" for none (plain text)
};

// The 75 grammars in set order.
const std::vector<GrammarEntry>& grammar_set();

// The grammar chosen for a lower-cased extension, as an index into grammar_set():
// the last grammar listing the extension (A-Z folded), else the last grammar whose
// name equals it exactly, else "Plain Text".
std::size_t find_grammar_index(std::string_view lowered_extension);

}  // namespace highlight

#pragma once
// The highlighter's built-in data: TextMate grammars and the theme, embedded
// compressed at build time so the programs read no data file at run time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace highlight {

// The JSON text of a built-in TextMate grammar by scope name (e.g. "source.cpp"),
// decompressed on each call; nullopt when the set has no such grammar.
std::optional<std::string> builtin_grammar_json(std::string_view scope_name);

// Every embedded grammar's scope: the set's own scopes and all they include.
std::vector<std::string_view> builtin_grammar_scopes();

// The JSON text of the built-in theme base16-ocean.dark.
std::optional<std::string> builtin_theme_json();

}  // namespace highlight

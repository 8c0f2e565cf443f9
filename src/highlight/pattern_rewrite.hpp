#pragma once
// Grammar patterns rewritten into forms Oniguruma runs faster, with exactly
// the same matches. Grammars list keywords as long alternations of words,
// which Oniguruma tries one by one (a backtrack push per word) at every place
// a search stops; as a prefix tree, most words are passed over at once.
#include <string>
#include <string_view>

namespace highlight {

// `source` with each group of plain-word alternatives factored by common
// prefix, e.g. "(?:int|int8|uint)" -> "(?:int(?:|8)|uint)". Matching words are
// still tried in their written order, so every match, capture and backtrack
// result is the same. Where matching is caseless, words are factored by
// folded letter without cutting letter pairs one character can match ("ss",
// "ß"). Patterns in extended mode, or anything not understood, come back
// unchanged.
std::string factor_word_alternations(std::string_view source);

}  // namespace highlight

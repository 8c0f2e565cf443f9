#pragma once
// Our Oniguruma against the stock library as Debian packages it. Both export
// the same symbols, so the stock one runs in a process of its own
// (onig-stock); this is what the two sides are asked and what they answer,
// and how both cross the pipe between them.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace onig_check {

struct Request {
  std::vector<std::string> patterns;
  std::vector<std::string> texts;  // valid UTF-8 (our set search requires it)
  bool as_set = false;             // one set search of all patterns, rather than each alone
};

// One search: from `start` of text `text`, with the anchor options `options`
// (the bits below). `at` is the match position (alone) or the winning
// pattern (as a set), else a negative code; `groups` the region's start/end pairs.
struct Outcome {
  std::int32_t pattern = 0;  // alone: which; as a set: 0
  std::int32_t text = 0;
  std::int32_t start = 0;
  std::int32_t options = 0;
  std::int32_t at = 0;
  std::vector<std::int32_t> groups;
  bool operator==(const Outcome&) const = default;
};

// The highlighter searches with \A and \G turned off as need be.
inline constexpr int NOT_BEGIN_STRING = 1, NOT_BEGIN_POSITION = 2;
// Outcomes the two sides report alike whatever their error codes: a pattern
// or set that does not compile, a search that gives up.
inline constexpr int NOT_COMPILED = -1000, GAVE_UP = -1001;
// Ours only: a far try made again found other than the search it was listed in.
inline constexpr int TRIES_DIFFER = -1002;

// The starts searched from: every character start of the text, and its end.
std::vector<int> search_starts(const std::string& text);
// The options of one search, varied over texts and starts, the same on both sides.
int search_options(int text, int start);

void write_request(std::FILE* out, const Request& request);
bool read_request(std::FILE* in, Request& request);  // false at the end of input
void write_outcomes(std::FILE* out, const std::vector<Outcome>& outcomes);
bool read_outcomes(std::FILE* in, std::vector<Outcome>& outcomes);

// Each side's own answer (onig_side.cpp, and the set search per side).
std::vector<Outcome> search_alone(const Request& request);
std::vector<Outcome> search_as_set(const Request& request);

// Our set search as the tokenizer also makes it: with matches looked for
// only where they start before a range (search_range, per text) or at it,
// or with the tries that read past their place listed and each made again
// alone after the search (TRIES_DIFFER where one finds other than listed,
// or the match the search found).
enum class SetSearch { Whole, WithinRange, FarTriesMadeAgain };
std::vector<Outcome> search_as_set(const Request& request, SetSearch how);
int search_range(const std::string& text, int t);
// A search within the range may miss a match that starts past it, giving
// none or another one past it: where both sides' outcomes lie past the
// range (or are none), ours takes stock's.
void allow_misses_past_range(const Request& request, std::vector<Outcome>& ours, const std::vector<Outcome>& stock);

// From the end of the text, stock's set search tries a set whose every
// pattern starts with a multi-line ".*" one character past the end too
// (onig-stock pads the text): a match it finds there makes no claim, and
// ours takes it. Ours tries the end only.
void allow_past_the_end(const Request& request, std::vector<Outcome>& ours, const std::vector<Outcome>& stock);

// Where stock gave up at its own limits (the match stack, or the retries of
// a match or a search), it makes no claim: ours, which may need fewer steps,
// takes stock's outcome there. Ours giving up where stock answers stays a difference.
void allow_where_stock_gave_up(std::vector<Outcome>& ours, const std::vector<Outcome>& stock);

}  // namespace onig_check

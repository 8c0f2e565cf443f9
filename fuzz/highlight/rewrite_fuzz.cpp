// libFuzzer target: differential check of the word-alternation rewrite. A
// pattern full of word alternations is built from the input, together with a
// text; Oniguruma must find the same match and group spans with the rewritten
// pattern as with the source, from every character start and the end.
#include <oniguruma.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "highlight/pattern_rewrite.hpp"

namespace {

// Letters that make words: the caseless pairs one character can match (ss, st,
// ff, fi, fl), their capitals, and k (the Kelvin sign folds to it).
// The pair letters come most often, so that words share prefixes.
constexpr const char* LETTERS[] = {"s", "s", "s", "s", "f", "f", "f", "t", "t", "i",
                                   "l", "a", "b", "k", "S", "F", "T", "I", "K"};

// Everything else a grammar pattern holds, the alternation pieces weighted up
// so that groups of words are common.
constexpr const char* PIECES[] = {
    "|",      "|",     "|",      "|",       "(?:",       "(?:",     "(?:",   "(",     "(",      ")",
    ")",      ")",     ")",      "(?=",     "(?!",       "(?>",     "(?<=",  "(?<!",  "(?<n>",  "(?i)",
    "(?i)",   "(?i:",  "(?-i)",  "(?-i:",   "(?x)",      "(?m)",    "(?im)", "(?i-m:", "(?#c)",  "(?#)",
    "[ab]",   "[^s]",  "[a-f]",  "[[:alpha:]]", "?",     "*",       "+",     "+?",    "??",     "*?",
    "{2}",    "{1,2}", "{,2}",   "?+",      "\\b",       "\\B",     "\\w",   "\\W",   "\\s",    ".",
    "\\.",    "\\-",   "\\|",    "\\(",     "\\)",       "\\\\",    "\\1",   "\\2",   "\\k<n>", "^",
    "$",      "\\G",   "\\A",    "\\z",     "\\Z",       "-",       " ",     "#",     ":",      "_",
    "\xC3\x9F",  // ß
    "\xC5\xBF",  // ſ (long s)
    "\xE2\x84\xAA",  // Kelvin sign
    // No absent groups: nested, they take seconds to search, whatever the rewrite.
    "\\x{DF}", "\\p{Lu}", "\\h", "\\R", "\\X", "\\K",  "\n",
    // Escaped punctuation, which the rewrite takes for literal characters.
    "\\<", "\\>", "\\`", "\\'", "\\~", "\\\"", "\\&", "\\!", "\\#", "\\/", "\\:", "\\;",
    "\\@", "\\=", "\\%", "\\,", "\\^", "\\$", "\\*", "\\?", "\\+", "\\{", "\\}", "\\[", "\\]",
    "<", ">", "`", "'", "\"", "~", "=", "!", "(?#\\)", "(?(1)",
};

// Text pieces: ASCII letters plus characters whose caseless forms are several
// letters (ß, ẞ, ﬆ, ﬅ, ﬁ, ﬂ, ﬀ, ﬃ), fold to a letter (ſ, Kelvin) or nearly so
// (İ, ı).
constexpr const char* TEXT[] = {
    "a", "b", "s", "S", "t", "T", "f", "F", "i", "I", "l", "k", "K", " ", "-", ".", "#", "\n", "_",
    "\xC3\x9F", "\xE1\xBA\x9E", "\xEF\xAC\x86", "\xEF\xAC\x85", "\xEF\xAC\x81", "\xEF\xAC\x82",
    "\xEF\xAC\x80", "\xEF\xAC\x83", "\xC5\xBF", "\xE2\x84\xAA", "\xC4\xB0", "\xC4\xB1",
    "s", "s", "f", "f", "t", "i", "l", "\xC3\x9F", "\xEF\xAC\x86", "\xEF\xAC\x81", "\xEF\xAC\x80",
};

constexpr std::size_t MAX_TEXT = 32, ASCII_TEXT = 19;  // the first TEXT pieces are ASCII

// REWRITE_FUZZ_ASCII=1 keeps the text ASCII, to look past differences that
// only characters folding to several letters show.
bool ascii_only = false;

// The literal letters of each alternative of `pattern` (cut at every '|'),
// with option and group heads and escapes left out: texts made of them reach
// the words, and the letters around a group, that random text rarely would.
std::vector<std::string> letters_between_bars(const std::string& pattern) {
  std::vector<std::string> runs(1);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\') {
      ++i;
    } else if (pattern.compare(i, 2, "(?") == 0) {
      while (i < pattern.size() && pattern[i] != ':' && pattern[i] != ')' && pattern[i] != '>') ++i;
    } else if (c == '|') {
      runs.emplace_back();
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      runs.back() += c;
    }
  }
  return runs;
}

// `letters` with each pair one character matches caselessly written as that
// character.
std::string with_ligatures(const std::string& letters) {
  static const struct {
    const char* pair;
    const char* ligature;
  } ligatures[] = {{"ss", "\xC3\x9F"},     {"st", "\xEF\xAC\x86"}, {"ff", "\xEF\xAC\x80"},
                   {"fi", "\xEF\xAC\x81"}, {"fl", "\xEF\xAC\x82"}};
  std::string out;
  for (std::size_t i = 0; i < letters.size();) {
    bool replaced = false;
    for (const auto& l : ligatures) {
      if (i + 1 < letters.size() && std::tolower(static_cast<unsigned char>(letters[i])) == l.pair[0] &&
          std::tolower(static_cast<unsigned char>(letters[i + 1])) == l.pair[1]) {
        out += l.ligature;
        i += 2;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += letters[i++];
  }
  return out;
}

struct Regex {
  OnigRegex regex = nullptr;
  explicit Regex(const std::string& pattern) {
    OnigErrorInfo info{};
    auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT,
                 &info) != ONIG_NORMAL)
      regex = nullptr;
  }
  ~Regex() {
    if (regex) onig_free(regex);
  }
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
};

// Oniguruma itself is not instrumented, so the fuzzer cannot see which inputs
// reach new matching behaviour; a branch per kind of outcome lets it keep the
// inputs that match, and those that match across a character that folds to
// several letters.
template <int N>
void mark(int kind) {
  if constexpr (N >= 0) {
    static volatile int hits;
    if (kind == N)
      hits = hits + 1;
    else
      mark<N - 1>(kind);
  }
}

void print_groups(const char* name, int got, const OnigRegion* r) {
  std::fprintf(stderr, "  %s: %d", name, got);
  if (got >= 0)
    for (int g = 0; g < r->num_regs; ++g) std::fprintf(stderr, " %d:[%d,%d)", g, r->beg[g], r->end[g]);
  std::fprintf(stderr, "\n");
}

[[noreturn]] void report(const std::string& source, const std::string& rewritten, const std::string& text,
                         std::size_t start, int got_source, const OnigRegion* in_source, int got_rewritten,
                         const OnigRegion* in_rewritten) {
  std::fprintf(stderr, "rewrite changes the result\n  source:    %s\n  rewritten: %s\n  text:      '%s'\n  from %zu\n",
               source.c_str(), rewritten.c_str(), text.c_str(), start);
  print_groups("source", got_source, in_source);
  print_groups("rewritten", got_rewritten, in_rewritten);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
  onig_initialize(encodings, 1);
  const char* ascii = std::getenv("REWRITE_FUZZ_ASCII");
  ascii_only = ascii && *ascii == '1';
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // First byte: how many tokens make the pattern (low six bits) and whether
  // it is caseless from the start; the rest of the input is text.
  std::size_t tokens = std::min<std::size_t>(data[0] & 0x3F, size - 1);
  std::string source = data[0] & 0x40 ? "(?i)" : "";
  int depth = 0;
  for (std::size_t n = 1; n <= tokens; ++n) {
    std::uint8_t b = data[n];
    if (b < 0x80) {
      source += LETTERS[b % std::size(LETTERS)];
      continue;
    }
    std::string piece = PIECES[(b - 0x80) % std::size(PIECES)];
    // Unbalanced parentheses only make patterns Oniguruma refuses.
    if (piece == ")") {
      if (depth == 0) continue;
      --depth;
    } else if (piece.front() == '(' && (piece.back() != ')' || piece == "(?(1)" || piece == "(?#\\)")) {
      ++depth;  // a condition, and a comment whose ')' is escaped, still wait for one
    }
    source += piece;
  }
  source.append(static_cast<std::size_t>(depth), ')');
  std::string text;
  std::vector<std::string> runs = letters_between_bars(source);
  for (std::size_t n = tokens + 1; n < size && n <= tokens + MAX_TEXT; ++n) {
    // From 0xC0 on, the letters of an alternative, plain or with ligatures.
    if (std::uint8_t b = data[n]; b >= 0xC0) {
      const std::string& run = runs[(b & 0x1F) % runs.size()];
      text += b & 0x20 && !ascii_only ? with_ligatures(run) : run;
    } else {
      text += TEXT[b % (ascii_only ? ASCII_TEXT : std::size(TEXT))];
    }
  }

  std::string rewritten = highlight::factor_word_alternations(source);
  if (rewritten == source) return 0;
  Regex a(source);
  if (!a.regex) return 0;
  Regex b(rewritten);
  if (!b.regex) return 0;  // the engine falls back to the source

  OnigRegion* ra = onig_region_new();
  OnigRegion* rb = onig_region_new();
  auto* s = reinterpret_cast<const OnigUChar*>(text.data());
  auto* end = s + text.size();
  int matches = 0;
  bool across_non_ascii = false;
  for (std::size_t start = 0; start <= text.size(); ++start) {
    if (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
    int got_a = onig_search(a.regex, s, end, s + start, end, ra, ONIG_OPTION_NONE);
    int got_b = onig_search(b.regex, s, end, s + start, end, rb, ONIG_OPTION_NONE);
    // A retry limit reached (or any other error) counts steps, which differ by design.
    if ((got_a < 0 && got_a != ONIG_MISMATCH) || (got_b < 0 && got_b != ONIG_MISMATCH)) continue;
    bool same = got_a == got_b && (got_a < 0 || ra->num_regs == rb->num_regs);
    for (int g = 0; same && got_a >= 0 && g < ra->num_regs; ++g)
      same = ra->beg[g] == rb->beg[g] && ra->end[g] == rb->end[g];
    if (!same) report(source, rewritten, text, start, got_a, ra, got_b, rb);
    if (got_a >= 0) {
      ++matches;
      for (int at = ra->beg[0]; at < ra->end[0]; ++at) across_non_ascii |= static_cast<unsigned char>(text[at]) >= 0x80;
    }
  }
  mark<15>(std::min(matches, 3) | across_non_ascii << 2 | (source.find("(?i") != std::string::npos) << 3);
  onig_region_free(ra, 1);
  onig_region_free(rb, 1);
  return 0;
}

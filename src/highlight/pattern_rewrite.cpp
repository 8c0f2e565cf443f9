#include "highlight/pattern_rewrite.hpp"

#include <cctype>
#include <cstring>
#include <span>
#include <vector>

namespace highlight {

namespace {

constexpr std::size_t NONE = std::string_view::npos;

// One literal character of a word and how the pattern wrote it ("a", "\.").
struct Atom {
  char ch;
  std::string_view text;
};
using Word = std::span<const Atom>;

// Characters that stand for themselves outside a class when neither extended
// nor case-insensitive matching is on.
bool plain_literal(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("_-:,;<>=!@#%&~'\"/` ", c));
}

// Case-insensitive or extended matching anywhere (switched on, not off) makes
// words compare differently from their bytes; such patterns are left alone.
bool has_unsafe_options(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] != '(' || s[i + 1] != '?') continue;
    bool on = true;
    for (std::size_t j = i + 2; j < s.size(); ++j) {
      char c = s[j];
      if (c == ':' || c == ')') break;
      if (c == '-') {
        on = false;
      } else if (c == 'i' || c == 'x') {
        if (on) return true;
      } else if (!std::strchr("mWDSPa", c)) {
        break;  // not an option group (or one we do not know): its own rules apply
      }
    }
  }
  return false;
}

// Where the body of a group that may be rewritten starts: plain, non-capturing,
// look-ahead and atomic groups. Look-behind is left alone: Oniguruma limits
// what may appear inside it.
std::size_t group_body(std::string_view s, std::size_t open) {
  if (open + 1 >= s.size()) return NONE;
  if (s[open + 1] != '?') return open + 1;
  if (open + 2 < s.size() && std::strchr(":=!>", s[open + 2])) return open + 3;
  return NONE;
}

// The words of a body made only of literal characters and '|', up to its
// closing parenthesis; false for anything else.
bool read_words(std::string_view s, std::size_t body, std::vector<Atom>& atoms, std::vector<std::size_t>& starts,
                std::size_t& close) {
  starts.assign(1, 0);
  atoms.clear();
  for (std::size_t i = body; i < s.size(); ++i) {
    char c = s[i];
    if (c == ')') {
      close = i;
      return starts.size() > 1;
    }
    if (c == '|') {
      starts.push_back(atoms.size());
    } else if (c == '\\') {
      if (i + 1 >= s.size() || static_cast<unsigned char>(s[i + 1]) >= 0x80 ||
          !std::ispunct(static_cast<unsigned char>(s[i + 1])))
        return false;
      atoms.push_back({s[i + 1], s.substr(i, 2)});
      ++i;
    } else if (plain_literal(c)) {
      atoms.push_back({c, s.substr(i, 1)});
    } else {
      return false;
    }
  }
  return false;
}

void append_word(std::string& out, Word word) {
  for (const Atom& a : word) out += a.text;
}

// The alternatives of a prefix tree over `words`, tried in an order that keeps
// every pair of words that can match at one place (one a prefix of the other)
// in its written order. Words starting with different characters never both
// match, so they may be regrouped; an empty word (a word ending here) matches
// wherever the others do, so groups never reach across it.
std::vector<std::string> factor(const std::vector<Word>& words) {
  std::vector<std::string> result;
  bool had_empty = false;
  std::size_t k = 0;
  while (k < words.size()) {
    if (words[k].empty()) {
      // A repeated word fails again wherever it failed before: one is enough.
      if (!had_empty) result.emplace_back();
      had_empty = true;
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < words.size() && !words[end].empty()) ++end;
    std::vector<bool> taken(end - k, false);
    for (std::size_t a = k; a < end; ++a) {
      if (taken[a - k]) continue;
      std::vector<Word> rests;
      for (std::size_t b = a; b < end; ++b) {
        if (taken[b - k] || words[b][0].ch != words[a][0].ch) continue;
        taken[b - k] = true;
        rests.push_back(words[b].subspan(1));
      }
      std::string alternative(words[a][0].text);
      if (rests.size() == 1) {
        append_word(alternative, rests[0]);
      } else {
        std::vector<std::string> inner = factor(rests);
        if (inner.size() == 1) {
          alternative += inner[0];
        } else {
          alternative += "(?:";
          for (std::size_t i = 0; i < inner.size(); ++i) {
            if (i) alternative += '|';
            alternative += inner[i];
          }
          alternative += ')';
        }
      }
      result.push_back(std::move(alternative));
    }
    k = end;
  }
  return result;
}

// Whether any two words share a first character: otherwise nothing factors.
bool worth_factoring(const std::vector<Word>& words) {
  bool seen[256] = {};
  for (Word w : words) {
    if (w.empty()) continue;
    auto c = static_cast<unsigned char>(w[0].ch);
    if (seen[c]) return true;
    seen[c] = true;
  }
  return false;
}

}  // namespace

std::string factor_word_alternations(std::string_view s) {
  std::string original(s);
  if (has_unsafe_options(s)) return original;
  std::string out;
  std::size_t copied = 0;
  std::vector<Atom> atoms;
  std::vector<std::size_t> starts;
  int class_depth = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (class_depth > 0) {
      if (c == '[') ++class_depth;
      if (c == ']') --class_depth;
      ++i;
      continue;
    }
    if (c == '[') {
      // A ']' first in a class may be literal: too subtle to follow here.
      std::size_t j = i + 1;
      if (j < s.size() && s[j] == '^') ++j;
      if (j < s.size() && s[j] == ']') return original;
      class_depth = 1;
      i = j;
      continue;
    }
    if (c != '(') {
      ++i;
      continue;
    }
    if (s.substr(i, 3) == "(?#") {
      std::size_t close = s.find(')', i);
      if (close == NONE) return original;
      i = close + 1;
      continue;
    }
    std::size_t body = group_body(s, i);
    std::size_t close = NONE;
    if (body != NONE && read_words(s, body, atoms, starts, close)) {
      std::vector<Word> words;
      for (std::size_t w = 0; w < starts.size(); ++w) {
        std::size_t from = starts[w], to = w + 1 < starts.size() ? starts[w + 1] : atoms.size();
        words.push_back(Word(atoms).subspan(from, to - from));
      }
      if (worth_factoring(words)) {
        out.append(s.substr(copied, body - copied));
        std::vector<std::string> alternatives = factor(words);
        for (std::size_t a = 0; a < alternatives.size(); ++a) {
          if (a) out += '|';
          out += alternatives[a];
        }
        copied = close;
      }
      i = close + 1;
      continue;
    }
    ++i;
  }
  if (copied == 0) return original;
  out.append(s.substr(copied));
  return out;
}

}  // namespace highlight

#include "highlight/pattern_rewrite.hpp"

#include <cctype>
#include <cstring>
#include <optional>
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

// How words compare where they stand: by their bytes, or caseless.
enum class Matching { Exact, Caseless };

// An option group at `open` ("(?i)", "(?-i:" ...): its letters, whether it
// applies to the rest of the enclosing group (")") or opens one (":"), and
// where it ends; nullopt when `open` starts no option group.
struct Options {
  bool caseless_on = false, caseless_off = false, extended = false, scoped = false;
  std::size_t end = 0;
};

std::optional<Options> read_options(std::string_view s, std::size_t open) {
  Options o;
  bool on = true;
  for (std::size_t j = open + 2; j < s.size(); ++j) {
    char c = s[j];
    if (c == ':' || c == ')') {
      o.scoped = c == ':';
      o.end = j;
      return j > open + 2 ? std::optional(o) : std::nullopt;
    }
    if (c == '-') {
      on = false;
    } else if (c == 'i') {
      (on ? o.caseless_on : o.caseless_off) = true;
    } else if (c == 'x') {
      o.extended = o.extended || on;
    } else if (!std::strchr("mWDSPa", c)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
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

// One alternative of a group: a word of literal characters, or something
// else (`other`, kept as written), which may match wherever a word does.
struct Alternative {
  Word word;
  std::optional<std::string_view> other;
};

// The alternatives of a group's body up to its closing parenthesis, with at
// least one word; false where options change inside or anything is unclear.
bool read_alternatives(std::string_view s, std::size_t body, std::vector<Atom>& atoms,
                       std::vector<Alternative>& alternatives, std::size_t& close) {
  struct Extent {
    std::size_t atoms_from, atoms_to;  // in `atoms`, for a word
    std::size_t text_from, text_to;    // in `s`
    bool literal;
  };
  atoms.clear();
  alternatives.clear();
  std::vector<Extent> extents{{0, 0, body, body, true}};
  // Inside another alternative: its own groups and classes, kept as written.
  int depth = 0, class_depth = 0;
  for (std::size_t i = body; i < s.size(); ++i) {
    char c = s[i];
    if (depth > 0 || class_depth > 0) {
      if (c == '\\') {
        ++i;
      } else if (class_depth > 0) {
        if (c == '[') ++class_depth;
        if (c == ']') --class_depth;
      } else if (c == '[') {
        if (s.substr(i, 2) == "[]" || s.substr(i, 3) == "[^]") return false;
        class_depth = 1;
      } else if (c == '(') {
        // Options switched inside would reach the alternatives after it.
        if (s.substr(i, 2) == "(?" && (s.substr(i, 3) == "(?#" || read_options(s, i))) return false;
        ++depth;
      } else if (c == ')') {
        --depth;
      }
      continue;
    }
    if (c == '(' || c == '[') {
      if (s.substr(i, 2) == "(?" && (s.substr(i, 3) == "(?#" || read_options(s, i))) return false;
      if (c == '[' && (s.substr(i, 2) == "[]" || s.substr(i, 3) == "[^]")) return false;
      extents.back().literal = false;
      (c == '(' ? depth : class_depth) = 1;
      continue;
    }
    if (c == ']') return false;
    if (c == ')' || c == '|') {
      extents.back().atoms_to = atoms.size();
      extents.back().text_to = i;
      if (c == '|') {
        extents.push_back({atoms.size(), atoms.size(), i + 1, i + 1, true});
        continue;
      }
      close = i;
      // Spans into `atoms` are taken now that it no longer grows.
      bool any_word = false;
      for (const Extent& e : extents) {
        if (e.literal) {
          any_word = any_word || e.atoms_to > e.atoms_from;
          alternatives.push_back({Word(atoms).subspan(e.atoms_from, e.atoms_to - e.atoms_from), std::nullopt});
        } else {
          alternatives.push_back({Word(), s.substr(e.text_from, e.text_to - e.text_from)});
        }
      }
      return alternatives.size() > 1 && any_word;
    }
    if (c == '\\') {
      if (i + 1 >= s.size()) return false;
      auto next = static_cast<unsigned char>(s[i + 1]);
      if (next < 0x80 && std::ispunct(next))
        atoms.push_back({s[i + 1], s.substr(i, 2)});
      else
        extents.back().literal = false;
      ++i;
    } else if (plain_literal(c)) {
      atoms.push_back({c, s.substr(i, 1)});
    } else {
      extents.back().literal = false;
    }
  }
  return false;
}

void append_word(std::string& out, Word word) {
  for (const Atom& a : word) out += a.text;
}

// The alternatives of a prefix tree over `items`, tried in an order that
// keeps every pair that can match at one place in its written order. Words
// starting with different characters never both match, so they may be
// regrouped; an empty word (one ending here) or any other alternative may
// match wherever the words do, so groups never reach across it.
char fold(char c, Matching m) {
  return m == Matching::Caseless ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c;
}

// Caselessly, Oniguruma matches "ss" against one "ß", "st" against one "ﬆ"
// and so on (the multi-character folds that are all ASCII); a word cut between
// such a pair would lose those matches, so it stays whole.
bool cut_would_split_fold(Word w, Matching m) {
  if (m != Matching::Caseless || w.size() < 2) return false;
  char a = fold(w[0].ch, m), b = fold(w[1].ch, m);
  return (a == 's' && (b == 's' || b == 't')) || (a == 'f' && (b == 'f' || b == 'i' || b == 'l'));
}

std::vector<std::string> factor(const std::vector<Alternative>& items, Matching m) {
  std::vector<std::string> result;
  bool had_empty = false;
  auto stays_whole = [&](const Alternative& item) { return item.other || cut_would_split_fold(item.word, m); };
  std::size_t k = 0;
  while (k < items.size()) {
    if (items[k].other) {
      result.emplace_back(*items[k].other);
      ++k;
      continue;
    }
    if (stays_whole(items[k])) {
      result.emplace_back();
      append_word(result.back(), items[k].word);
      ++k;
      continue;
    }
    if (items[k].word.empty()) {
      // A repeated word fails again wherever it failed before: one is enough.
      if (!had_empty) result.emplace_back();
      had_empty = true;
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < items.size() && !stays_whole(items[end]) && !items[end].word.empty()) ++end;
    std::vector<bool> taken(end - k, false);
    for (std::size_t a = k; a < end; ++a) {
      if (taken[a - k]) continue;
      std::vector<Alternative> rests;
      for (std::size_t b = a; b < end; ++b) {
        if (taken[b - k] || fold(items[b].word[0].ch, m) != fold(items[a].word[0].ch, m)) continue;
        taken[b - k] = true;
        rests.push_back({items[b].word.subspan(1), std::nullopt});
      }
      std::string alternative(items[a].word[0].text);
      if (rests.size() == 1) {
        append_word(alternative, rests[0].word);
      } else {
        std::vector<std::string> inner = factor(rests, m);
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
bool worth_factoring(const std::vector<Alternative>& items, Matching m) {
  bool seen[256] = {};
  for (const Alternative& item : items) {
    Word w = item.word;
    if (item.other || w.empty()) continue;
    auto c = static_cast<unsigned char>(fold(w[0].ch, m));
    if (seen[c]) return true;
    seen[c] = true;
  }
  return false;
}

}  // namespace

std::string factor_word_alternations(std::string_view s) {
  std::string original(s);
  std::string out;
  std::size_t copied = 0;
  std::vector<Atom> atoms;
  std::vector<Alternative> alternatives;
  // Whether matching is caseless, per open group (the whole pattern first).
  std::vector<Matching> matching{Matching::Exact};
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
    if (c == ')') {
      if (matching.size() > 1) matching.pop_back();
      ++i;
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
    if (s.substr(i, 2) == "(?") {
      if (std::optional<Options> o = read_options(s, i)) {
        // Extended mode gives spaces and '#' other meanings.
        if (o->extended) return original;
        Matching m = o->caseless_on ? Matching::Caseless : o->caseless_off ? Matching::Exact : matching.back();
        if (o->scoped)
          matching.push_back(m);
        else
          matching.back() = m;  // to the end of the enclosing group
        i = o->end + 1;
        continue;
      }
    }
    std::size_t body = group_body(s, i);
    std::size_t close = NONE;
    if (body != NONE && read_alternatives(s, body, atoms, alternatives, close)) {
      if (worth_factoring(alternatives, matching.back())) {
        out.append(s.substr(copied, body - copied));
        std::vector<std::string> factored = factor(alternatives, matching.back());
        for (std::size_t a = 0; a < factored.size(); ++a) {
          if (a) out += '|';
          out += factored[a];
        }
        copied = close;
      }
      i = close + 1;
      continue;
    }
    matching.push_back(matching.back());
    ++i;
  }
  if (copied == 0) return original;
  out.append(s.substr(copied));
  return out;
}

}  // namespace highlight

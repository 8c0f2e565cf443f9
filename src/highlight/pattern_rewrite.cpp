#include "highlight/pattern_rewrite.hpp"

#include <array>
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
  Word word;                                // the literal characters it starts with
  std::optional<std::string_view> tail;     // what follows them, when not all is literal
  std::optional<std::string_view> other;    // an alternative kept whole, as written
};

// Steps over what hides '(' and '|' from a walk: an escape (the backslash
// and the character after it) and the characters of a class, where only
// nested classes count. False when s[i] is none of those.
bool step_over_escape_or_class(std::string_view s, std::size_t& i, int& class_depth) {
  if (s[i] == '\\') {
    ++i;
    return true;
  }
  if (class_depth == 0) return false;
  if (s[i] == '[') ++class_depth;
  if (s[i] == ']') --class_depth;
  return true;
}

// Whether a pattern piece holds a group that captures: moving it would
// renumber groups.
bool captures(std::string_view piece) {
  int class_depth = 0;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    char c = piece[i];
    if (step_over_escape_or_class(piece, i, class_depth)) {
      continue;
    } else if (c == '[') {
      class_depth = 1;
    } else if (c == '(') {
      std::string_view rest = piece.substr(i + 1);
      bool plain = !rest.starts_with("?");
      bool named = rest.starts_with("?<") && !rest.starts_with("?<=") && !rest.starts_with("?<!");
      if (plain || named || rest.starts_with("?'") || rest.starts_with("?P")) return true;
    }
  }
  return false;
}

// The alternatives of a group's body up to its closing parenthesis, with at
// least one word; false where options change inside or anything is unclear.
bool read_alternatives(std::string_view s, std::size_t body, std::vector<Atom>& atoms,
                       std::vector<Alternative>& alternatives, std::size_t& close) {
  struct Extent {
    std::size_t atoms_from, atoms_to;  // in `atoms`, for a word
    std::size_t text_from, text_to;    // in `s`
    bool literal;
    std::size_t prefix_to = 0, tail_from = 0;  // once not literal: where its literal start ends
  };
  atoms.clear();
  alternatives.clear();
  std::vector<Extent> extents{{0, 0, body, body, true}};
  // Inside another alternative: its own groups and classes, kept as written.
  int depth = 0, class_depth = 0;
  // The first character that is not literal ends the alternative's literal
  // start; a quantifier takes the character before it along.
  auto end_literal = [&](std::size_t at, char c) {
    Extent& e = extents.back();
    if (!e.literal) return;
    e.literal = false;
    e.prefix_to = atoms.size();
    e.tail_from = at;
    if (std::strchr("?*+{", c) && e.prefix_to > e.atoms_from) {
      --e.prefix_to;
      e.tail_from = static_cast<std::size_t>(atoms[e.prefix_to].text.data() - s.data());
    }
  };
  for (std::size_t i = body; i < s.size(); ++i) {
    char c = s[i];
    if (depth > 0 || class_depth > 0) {
      if (step_over_escape_or_class(s, i, class_depth)) {
        continue;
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
      end_literal(i, c);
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
          alternatives.push_back({Word(atoms).subspan(e.atoms_from, e.atoms_to - e.atoms_from), std::nullopt, std::nullopt});
        } else if (std::string_view tail = s.substr(e.tail_from, e.text_to - e.tail_from); !captures(tail)) {
          any_word = any_word || e.prefix_to > e.atoms_from;
          alternatives.push_back({Word(atoms).subspan(e.atoms_from, e.prefix_to - e.atoms_from), tail, std::nullopt});
        } else {
          alternatives.push_back({Word(), std::nullopt, s.substr(e.text_from, e.text_to - e.text_from)});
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
        end_literal(i, c);
      ++i;
    } else if (plain_literal(c)) {
      atoms.push_back({c, s.substr(i, 1)});
    } else {
      end_literal(i, c);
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

// The alternative as written (what is left of it at this depth).
std::string text_of(const Alternative& item) {
  if (item.other) return std::string(*item.other);
  std::string out;
  append_word(out, item.word);
  if (item.tail) out += *item.tail;
  return out;
}

std::vector<std::string> factor(const std::vector<Alternative>& items, Matching m) {
  std::vector<std::string> result;
  bool had_empty = false;
  // Caselessly, what follows a word could fold together with its last
  // letters, so alternatives that are not all words stay whole there.
  auto stays_whole = [&](const Alternative& item) {
    return item.other || (item.tail && (m == Matching::Caseless || item.word.empty())) ||
           cut_would_split_fold(item.word, m);
  };
  std::size_t k = 0;
  while (k < items.size()) {
    if (stays_whole(items[k])) {
      result.push_back(text_of(items[k]));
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
    // Groups by first letter, in order of first appearance, members in order.
    std::array<int, 256> group_of;
    group_of.fill(-1);
    std::vector<std::vector<Alternative>> groups;
    std::vector<std::string_view> letters;
    for (std::size_t a = k; a < end; ++a) {
      auto c = static_cast<unsigned char>(fold(items[a].word[0].ch, m));
      if (group_of[c] < 0) {
        group_of[c] = static_cast<int>(groups.size());
        groups.emplace_back();
        letters.push_back(items[a].word[0].text);
      }
      groups[static_cast<std::size_t>(group_of[c])].push_back({items[a].word.subspan(1), items[a].tail, std::nullopt});
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const std::vector<Alternative>& rests = groups[g];
      std::string alternative(letters[g]);
      if (rests.size() == 1) {
        alternative += text_of(rests[0]);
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
    if (item.other || w.empty() || (item.tail && m == Matching::Caseless)) continue;
    auto c = static_cast<unsigned char>(fold(w[0].ch, m));
    if (seen[c]) return true;
    seen[c] = true;
  }
  return false;
}

}  // namespace

std::string factor_word_alternations(std::string_view s) {
  std::string original(s);
  if (s.find('|') == std::string_view::npos) return original;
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
    if (step_over_escape_or_class(s, i, class_depth)) {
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
      std::vector<std::string> factored;
      if (worth_factoring(alternatives, matching.back())) factored = factor(alternatives, matching.back());
      // Oniguruma merges a group of one alternative into the letters around
      // it, where caselessly one character ("ß") could then match two letters
      // across the group's edge: such a group stays as written.
      if (factored.size() == 1 && matching.back() == Matching::Caseless) factored.clear();
      if (!factored.empty()) {
        out.append(s.substr(copied, body - copied));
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

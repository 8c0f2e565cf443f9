/*
 * Loads a theme from JSON and answers which style a scope gets. Loading flattens the settings into
 * one rule per selector, sorts them, folds rules without a scope into the defaults and inserts the
 * rest into a trie keyed by the dot-separated parts of a scope. A lookup goes through rules_for,
 * which lists candidates from most to least specific, then pick, which tests their parent
 * selectors, then merge, which lays the result over the parent scope's style. Colours travel as
 * small ids, with 0 meaning unset.
 */
#include "highlight/theme.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace highlight {

namespace {

using Json = nlohmann::json;

// One selector of one theme entry; a comma list gives several that share index, font style and
// colours. Colours stay text until the sorted rules are given ids.
struct ParsedRule {
  std::string scope;
  std::optional<std::vector<std::string>> parent_scopes;  // nearest first
  int index = 0;
  int font_style = FONT_STYLE_UNSET;
  std::optional<std::string> foreground;
  std::optional<std::string> background;
};

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    std::size_t at = s.find(sep, from);
    if (at == std::string_view::npos) {
      parts.emplace_back(s.substr(from));
      return parts;
    }
    parts.emplace_back(s.substr(from, at - from));
    from = at + 1;
  }
}

std::string_view trim(std::string_view s) {
  constexpr std::string_view ws = " \t\n\r\f\v";
  std::size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// #rgb, #rgba, #rrggbb or #rrggbbaa, the forms a theme may use.
std::optional<Rgba> parse_color(std::string_view s) {
  if (s.empty() || s[0] != '#') return std::nullopt;
  std::string_view digits = s.substr(1);
  if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) return std::nullopt;
  for (char c : digits)
    if (hex_digit(c) < 0) return std::nullopt;
  auto channel = [&](std::size_t i) -> std::uint8_t {
    // Multiplying by 17 doubles a hex digit: in "#f80" the channels are 15*17=255, 8*17=136 and 0,
    // the same as "#ff8800".
    if (digits.size() <= 4) return static_cast<std::uint8_t>(hex_digit(digits[i]) * 17);
    return static_cast<std::uint8_t>(hex_digit(digits[2 * i]) * 16 + hex_digit(digits[2 * i + 1]));
  };
  Rgba c{channel(0), channel(1), channel(2), 255};
  if (digits.size() == 4 || digits.size() == 8) c.a = channel(3);
  return c;
}

std::vector<ParsedRule> parse_rules(const Json& theme) {
  std::vector<ParsedRule> rules;
  if (!theme.is_object()) return rules;
  auto settings = theme.find("settings");
  if (settings == theme.end() || !settings->is_array()) return rules;
  for (std::size_t index = 0; index < settings->size(); ++index) {
    const Json& entry = (*settings)[index];
    if (!entry.is_object()) continue;
    auto s = entry.find("settings");
    if (s == entry.end() || !s->is_object()) continue;

    std::vector<std::string> selectors;
    auto scope = entry.find("scope");
    if (scope != entry.end() && scope->is_string()) {
      // Outer commas are stripped because an empty selector would become a rule without a scope
      // and so change the theme's defaults.
      std::string_view text = scope->get_ref<const std::string&>();
      while (!text.empty() && text.front() == ',') text.remove_prefix(1);
      while (!text.empty() && text.back() == ',') text.remove_suffix(1);
      selectors = split(text, ',');
    } else if (scope != entry.end() && scope->is_array()) {
      for (const Json& item : *scope)
        if (item.is_string()) selectors.push_back(item.get<std::string>());
    } else {
      selectors.emplace_back();
    }

    int font_style = FONT_STYLE_UNSET;
    if (auto fs = s->find("fontStyle"); fs != s->end() && fs->is_string()) {
      // A fontStyle that is present starts from 0, so a string with none of these words clears the
      // inherited style, whereas a missing key leaves it unset and inherited.
      font_style = 0;
      for (const std::string& word : split(fs->get_ref<const std::string&>(), ' ')) {
        if (word == "italic") font_style |= TM_ITALIC;
        if (word == "bold") font_style |= TM_BOLD;
        if (word == "underline") font_style |= TM_UNDERLINE;
        if (word == "strikethrough") font_style |= TM_STRIKETHROUGH;
      }
    }
    auto color_of = [&](const char* key) -> std::optional<std::string> {
      auto c = s->find(key);
      // A colour that does not parse counts as absent, which lets ColorMap::id dereference
      // parse_color without a check.
      if (c == s->end() || !c->is_string() || !parse_color(c->get_ref<const std::string&>())) return std::nullopt;
      return c->get<std::string>();
    };
    std::optional<std::string> foreground = color_of("foreground");
    std::optional<std::string> background = color_of("background");

    for (const std::string& selector : selectors) {
      // Parent selectors are separated by single spaces; the last part is the scope.
      std::vector<std::string> parts = split(trim(selector), ' ');
      ParsedRule rule;
      // For "source.js meta.x string" the scope is "string" and the reversed parents are "meta.x",
      // "source.js", the order in which parents_match walks outwards.
      rule.scope = parts.back();
      if (parts.size() > 1) {
        parts.pop_back();
        std::reverse(parts.begin(), parts.end());
        rule.parent_scopes = std::move(parts);
      }
      rule.index = static_cast<int>(index);
      rule.font_style = font_style;
      rule.foreground = foreground;
      rule.background = background;
      rules.push_back(std::move(rule));
    }
  }
  return rules;
}

// A missing list sorts before a present one and shorter lists before longer ones; text decides
// only between lists of equal length. insert_here relies on the first part: the main rule must be
// filled in before parent-scoped rules copy from it.
int str_arr_cmp(const std::vector<std::string>* a, const std::vector<std::string>* b) {
  if (!a && !b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  if (a->size() == b->size()) {
    for (std::size_t i = 0; i < a->size(); ++i) {
      int c = (*a)[i].compare((*b)[i]);
      if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
  }
  return static_cast<int>(a->size()) - static_cast<int>(b->size());
}

class ColorMap {
 public:
  // Slot 0 is a placeholder, so that id 0 can mean no colour and real ids start at 1.
  explicit ColorMap(std::vector<Rgba>& colors) : colors_(colors) { colors_.assign(1, Rgba{}); }
  std::uint16_t id(const std::optional<std::string>& color) {
    if (!color) return 0;
    std::string key = *color;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    auto id = static_cast<std::uint16_t>(colors_.size());
    colors_.push_back(*parse_color(key));
    ids_.emplace(std::move(key), id);
    return id;
  }

 private:
  std::vector<Rgba>& colors_;
  std::map<std::string, std::uint16_t> ids_;
};

using TrieNode = Theme::TrieNode;
using TrieRule = Theme::TrieRule;

void accept_overwrite(TrieRule& rule, int depth, int font_style, std::uint16_t fg, std::uint16_t bg) {
  // The rule may be a copy from a shallower node, so its depth is raised to this one; unset values
  // leave the copied ones in place.
  if (rule.scope_depth <= depth) rule.scope_depth = depth;
  if (font_style != FONT_STYLE_UNSET) rule.font_style = font_style;
  if (fg != 0) rule.foreground = fg;
  if (bg != 0) rule.background = bg;
}

void insert_here(TrieNode& node, int depth, const std::optional<std::vector<std::string>>& parents, int font_style,
                 std::uint16_t fg, std::uint16_t bg) {
  if (!parents) {
    accept_overwrite(node.main_rule, depth, font_style, fg, bg);
    return;
  }
  for (TrieRule& rule : node.rules_with_parent_scopes) {
    if (str_arr_cmp(&rule.parent_scopes, &*parents) == 0) {
      accept_overwrite(rule, depth, font_style, fg, bg);
      return;
    }
  }
  // A new parent-scoped rule inherits what it leaves unset from the node's main rule.
  TrieRule rule;
  rule.scope_depth = depth;
  rule.parent_scopes = *parents;
  rule.font_style = font_style != FONT_STYLE_UNSET ? font_style : node.main_rule.font_style;
  rule.foreground = fg != 0 ? fg : node.main_rule.foreground;
  rule.background = bg != 0 ? bg : node.main_rule.background;
  node.rules_with_parent_scopes.push_back(std::move(rule));
}

void insert(TrieNode& node, int depth, std::string_view scope, const std::optional<std::vector<std::string>>& parents,
            int font_style, std::uint16_t fg, std::uint16_t bg) {
  if (scope.empty()) {
    insert_here(node, depth, parents, font_style, fg, bg);
    return;
  }
  // "string.quoted" goes to child "string" at depth 1, then to "quoted" at depth 2, where the
  // empty rest ends the recursion.
  std::size_t dot = scope.find('.');
  std::string_view head = dot == std::string_view::npos ? scope : scope.substr(0, dot);
  std::string_view tail = dot == std::string_view::npos ? std::string_view{} : scope.substr(dot + 1);
  auto it = node.children.find(head);
  if (it == node.children.end()) {
    // A child starts as a copy of its parent's rules, so deeper scopes inherit them.
    auto child = std::make_unique<TrieNode>();
    child->main_rule = node.main_rule;
    child->rules_with_parent_scopes = node.rules_with_parent_scopes;
    it = node.children.emplace(std::string(head), std::move(child)).first;
  }
  insert(*it->second, depth + 1, tail, parents, font_style, fg, bg);
}

// Deeper scope matches first; then longer parent selectors, compared one by one.
int compare_specificity(const TrieRule& a, const TrieRule& b) {
  if (a.scope_depth != b.scope_depth) return b.scope_depth - a.scope_depth;
  std::size_t i = 0, j = 0;
  while (true) {
    // A ">" is skipped in the pairwise comparison but counts in the final sizes, so the parents
    // ">", "x" rank before "x" alone: 1 - 2 = -1, and a negative result puts a first.
    if (i < a.parent_scopes.size() && a.parent_scopes[i] == ">") ++i;
    if (j < b.parent_scopes.size() && b.parent_scopes[j] == ">") ++j;
    if (i >= a.parent_scopes.size() || j >= b.parent_scopes.size()) break;
    // At equal depth the nearest parents decide by length: "meta.tag" in a against "text" in b
    // gives 4 - 8 = -4, so a comes first.
    int d = static_cast<int>(b.parent_scopes[j].size()) - static_cast<int>(a.parent_scopes[i].size());
    if (d != 0) return d;
    ++i;
    ++j;
  }
  return static_cast<int>(b.parent_scopes.size()) - static_cast<int>(a.parent_scopes.size());
}

bool scope_matches(std::string_view scope, std::string_view selector) {
  return scope == selector ||
         (scope.size() > selector.size() && scope.starts_with(selector) && scope[selector.size()] == '.');
}

// Walks outwards from the nearest parent, taking for a selector the first ancestor that matches
// and going on from the one beyond it, without backtracking. A ">" requires the very next ancestor
// to match. An empty selector list matches even a null path.
bool parents_match(const ScopePath* path, const std::vector<std::string>& selectors) {
  for (std::size_t n = 0; n < selectors.size(); ++n) {
    std::string_view selector = selectors[n];
    bool direct = false;
    if (selector == ">") {
      if (n == selectors.size() - 1) return false;
      selector = selectors[++n];
      direct = true;
    }
    while (path && !scope_matches(path->scope_name(), selector)) {
      if (direct) return false;
      path = path->parent_path();
    }
    if (!path) return false;
    path = path->parent_path();
  }
  return true;
}

}  // namespace

Theme Theme::empty() {
  // This cannot fail: an empty object is valid JSON and yields the built-in defaults, so the
  // result is dereferenced unchecked.
  auto theme = from_json("{}");
  return std::move(*theme);
}

Result<Theme> Theme::from_json(std::string_view json) {
  // With exceptions off, bad text comes back as a discarded value. Other valid JSON, such as an
  // array, gives a theme without rules instead of a failure.
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded()) return Result<Theme>::failure("theme is not valid JSON");
  std::vector<ParsedRule> rules = parse_rules(doc);
  // The trie depends on this order. A new node copies its parent's rules once, and "string" sorts
  // before "string.quoted", so the parent is complete by then. For equal selectors index keeps
  // theme order, so the later entry overwrites the earlier.
  std::stable_sort(rules.begin(), rules.end(), [](const ParsedRule& a, const ParsedRule& b) {
    if (int c = a.scope.compare(b.scope); c != 0) return c < 0;
    const auto* pa = a.parent_scopes ? &*a.parent_scopes : nullptr;
    const auto* pb = b.parent_scopes ? &*b.parent_scopes : nullptr;
    if (int c = str_arr_cmp(pa, pb); c != 0) return c < 0;
    return a.index < b.index;
  });

  Theme theme;
  int font_style = 0;
  std::string foreground = "#000000", background = "#ffffff";
  std::size_t first = 0;
  // Empty scopes sort first, so this loop takes them all and leaves first at the first rule for
  // the trie.
  for (; first < rules.size() && rules[first].scope.empty(); ++first) {
    const ParsedRule& r = rules[first];
    if (r.font_style != FONT_STYLE_UNSET) font_style = r.font_style;
    if (r.foreground) {
      foreground = *r.foreground;
      theme.global_foreground_ = true;
    }
    if (r.background) {
      background = *r.background;
      theme.global_background_ = true;
    }
  }
  ColorMap colors(theme.colors_);
  theme.defaults_.font_style = static_cast<std::uint8_t>(font_style);
  theme.defaults_.foreground = colors.id(foreground);
  theme.defaults_.background = colors.id(background);

  auto root = std::make_shared<TrieNode>();
  for (std::size_t i = first; i < rules.size(); ++i) {
    const ParsedRule& r = rules[i];
    insert(*root, 0, r.scope, r.parent_scopes, r.font_style, colors.id(r.foreground), colors.id(r.background));
  }
  theme.root_ = std::move(root);
  return theme;
}

// The descent stops at the deepest known part: with rules for "string" alone, "string.quoted.x"
// ends at the "string" node. That node suffices, as it holds copies of what its ancestors had. The
// returned pointers lead into the trie and are valid only while it lives.
std::vector<const Theme::TrieRule*> Theme::rules_for(std::string_view scope) const {
  const TrieNode* node = root_.get();
  while (!scope.empty()) {
    std::size_t dot = scope.find('.');
    std::string_view head = dot == std::string_view::npos ? scope : scope.substr(0, dot);
    auto it = node->children.find(head);
    if (it == node->children.end()) break;
    node = it->second.get();
    scope = dot == std::string_view::npos ? std::string_view{} : scope.substr(dot + 1);
  }
  std::vector<const TrieRule*> rules;
  rules.reserve(node->rules_with_parent_scopes.size() + 1);
  for (const TrieRule& r : node->rules_with_parent_scopes) rules.push_back(&r);
  // The main rule has no parent selectors and so matches any path; rules sorted behind it are
  // never picked.
  rules.push_back(&node->main_rule);
  std::stable_sort(rules.begin(), rules.end(),
                   [](const TrieRule* a, const TrieRule* b) { return compare_specificity(*a, *b) < 0; });
  return rules;
}

StyleAttributes Theme::pick(const std::vector<const TrieRule*>& rules, const ScopePath* parents) {
  // The first matching rule supplies the whole style, so the rules must be in the order rules_for
  // gives; nothing is combined from later ones.
  for (const TrieRule* rule : rules) {
    if (parents_match(parents, rule->parent_scopes)) return {rule->font_style, rule->foreground, rule->background};
  }
  return {};
}

StyleAttributes Theme::match(const ScopePath& path) const {
  return pick(rules_for(path.scope_name()), path.parent_path());
}

TokenStyle Theme::merge(TokenStyle parent, StyleAttributes attrs) {
  // Font style has its own unset constant because 0 is a real value that removes the parent's
  // style.
  if (attrs.font_style != FONT_STYLE_UNSET) parent.font_style = static_cast<std::uint8_t>(attrs.font_style);
  if (attrs.foreground != 0) parent.foreground = attrs.foreground;
  if (attrs.background != 0) parent.background = attrs.background;
  return parent;
}

}  // namespace highlight

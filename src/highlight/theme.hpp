#pragma once
// A TextMate theme: parsed rules in a trie by scope segment, resolved for one
// scope path the way the reference tokenizer resolves them (deepest scope
// match first, then the most specific parent selectors).
#include <cstdint>
#include "highlight/result.hpp"
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace highlight {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline constexpr std::uint8_t FONT_BOLD = 1, FONT_UNDERLINE = 2, FONT_ITALIC = 4;

// Font style bits as TextMate themes count them.
inline constexpr int TM_ITALIC = 1, TM_BOLD = 2, TM_UNDERLINE = 4, TM_STRIKETHROUGH = 8;
inline constexpr int FONT_STYLE_UNSET = -1;

// What one theme rule sets; colours are indices into Theme::colors(), 0 = unset.
struct StyleAttributes {
  int font_style = FONT_STYLE_UNSET;
  std::uint16_t foreground = 0;
  std::uint16_t background = 0;
};

// The resolved style carried by a scope on the stack (never unset).
struct TokenStyle {
  std::uint8_t font_style = 0;  // TM_* bits
  std::uint16_t foreground = 0;
  std::uint16_t background = 0;
  friend bool operator==(const TokenStyle&, const TokenStyle&) = default;
};

// A scope path, innermost last, as the theme sees it while a scope is pushed.
class ScopePath {
 public:
  virtual ~ScopePath() = default;
  virtual std::string_view scope_name() const = 0;
  virtual const ScopePath* parent_path() const = 0;
};

class Theme {
 public:
  static Result<Theme> from_json(std::string_view json);
  // No rules: everything in the defaults (black on white, as the reference has it).
  static Theme empty();

  const TokenStyle& defaults() const { return defaults_; }
  Rgba color(std::uint16_t id) const { return colors_[id]; }
  bool has_global_foreground() const { return global_foreground_; }
  bool has_global_background() const { return global_background_; }

  struct TrieRule;
  // The rules that may style a scope, best first; the first whose parent
  // selectors match the scope's parents wins (see pick).
  std::vector<const TrieRule*> rules_for(std::string_view scope) const;
  static StyleAttributes pick(const std::vector<const TrieRule*>& rules, const ScopePath* parents);
  // Both steps at once, for callers that keep no cache.
  StyleAttributes match(const ScopePath& path) const;

  // The style of a scope pushed on a parent's style.
  static TokenStyle merge(TokenStyle parent, StyleAttributes attrs);

  struct TrieRule {
    int scope_depth = 0;
    std::vector<std::string> parent_scopes;  // nearest parent first; may hold ">"
    int font_style = FONT_STYLE_UNSET;
    std::uint16_t foreground = 0;
    std::uint16_t background = 0;
  };
  struct TrieNode {
    TrieRule main_rule;
    std::vector<TrieRule> rules_with_parent_scopes;
    std::map<std::string, std::unique_ptr<TrieNode>, std::less<>> children;
  };

 private:
  Theme() = default;

  std::vector<Rgba> colors_;  // index 0 unused
  TokenStyle defaults_;
  bool global_foreground_ = false;
  bool global_background_ = false;
  std::shared_ptr<const TrieNode> root_;
};

}  // namespace highlight

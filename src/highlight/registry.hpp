#pragma once
// Grammars by scope name: decoded once from their JSON when first asked for,
// with one table of compiled rules and one pool of compiled patterns for all
// root grammars (see grammar.hpp for which rules the roots share).
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "highlight/grammar.hpp"
#include "highlight/raw_grammar.hpp"
#include "highlight/regex.hpp"
#include "highlight/scope_stack.hpp"
#include "highlight/theme.hpp"

namespace highlight {

struct GrammarSource {
  // The JSON text of the grammar with this scope name, nullopt when there is none.
  std::function<std::optional<std::string>(std::string_view scope)> load;
  // Whether `load` would find the scope, answered without loading it;
  // when empty, the registry loads the grammar to find out.
  std::function<bool(std::string_view scope)> exists;
};

// Lets maps keyed by std::string be searched with a string_view.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Registry final : public ScopeInterner {
 public:
  Registry(GrammarSource source, Theme theme);
  ~Registry() override;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The compiled grammar for a root scope; nullptr when it is missing or does not decode.
  Grammar* grammar(std::string_view scope);
  // The decoded grammar, shared by every root that includes it.
  std::shared_ptr<const RawGrammar> raw(std::string_view scope);
  bool has(std::string_view scope);

  const ScopeName* intern(std::string_view name) override;
  ScopePushCache& pushes() { return pushes_; }
  RegexPool& pool() { return pool_; }
  RuleTable& rules() { return rules_; }

  // The rules of an included grammar that every root shares; nullptr when
  // the grammar is missing or its rules cannot be shared. A grammar's rules
  // can be shared unless the meaning of one depends on the path that first
  // reached it (through include-only rules with repositories of their own),
  // or it names a rule of a grammar whose rules cannot be shared.
  GrammarRules* shared_rules(std::string_view scope);

  // Link rules, shared by every root (rule.hpp): one per included scope, and "$base".
  struct Link {
    std::string scope;
    RuleId target = NO_RULE;  // once resolved, when the target is the same for every root
  };
  RuleId deferred_link(const std::string& scope);
  RuleId base_link();
  Link& link(RuleId id) { return links_.at(id); }
  const Theme& theme() const { return theme_; }

  // Tokenizing changes compiled state (lazy compilation, scanner caches), so
  // callers hold this while they tokenize.
  std::mutex& mutex() { return mutex_; }

 private:
  GrammarSource source_;
  Theme theme_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<ScopeName>, StringHash, std::equal_to<>> names_;
  // The names last looked up, by where their text lies: a rule's name is the
  // same text in the grammar every time, so most lookups end here unhashed.
  struct RecentName {
    const char* data = nullptr;
    const ScopeName* name = nullptr;
  };
  std::array<RecentName, 256> recent_names_{};
  ScopePushCache pushes_;
  // Declared before the grammars: their scanners borrow pooled patterns.
  RegexPool pool_;
  std::unordered_map<std::string, std::shared_ptr<const RawGrammar>> raw_;  // null: missing
  std::unordered_map<std::string, bool> exists_;
  // Declared after the pool, before the grammars: its scanners borrow pooled
  // patterns, and grammars point into it.
  RuleTable rules_;
  std::unordered_map<std::string, std::unique_ptr<GrammarRules>> shared_;  // null: not shared
  std::unordered_map<std::string, RuleId> link_by_scope_;
  std::unordered_map<RuleId, Link> links_;
  RuleId base_link_ = NO_RULE;
  std::unordered_map<std::string, std::unique_ptr<Grammar>> grammars_;  // null: missing
};

}  // namespace highlight

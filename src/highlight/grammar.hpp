#pragma once
// Grammars compiled into rules. A rule of an included grammar depends on the
// root being tokenized only through "$base", so each decoded grammar's rules
// are compiled once, into a GrammarRules the registry keeps for every root;
// "$base" there is a link each root resolves to its own root rule, and a whole
// grammar included by name is a link resolved when first scanned. Kept per
// root instead (as the reference keeps everything): the root grammar's own
// rules (a grammar that includes itself by name has two distinct copies, as in
// the reference), and grammars whose nested repositories make a rule's meaning
// depend on the path that reached it first. A shared rule whose pattern list
// crosses a link that resolves per root has its scanner kept per root. Rule
// ids are unique in the registry, so they stay a sound key for rule stacks.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "highlight/raw_grammar.hpp"
#include "highlight/rule.hpp"
#include "highlight/scope_stack.hpp"
#include "highlight/selector.hpp"

namespace highlight {

class Registry;

// The rules compiled from one decoded grammar, by node.
struct GrammarRules {
  std::shared_ptr<const RawGrammar> raw;
  std::vector<RuleId> ids;  // by RawRule::index; NO_RULE until compiled
  bool shared = false;      // used by every root, rather than by one
};

// Every rule, capture and scanner a registry compiled, whichever root compiled
// them: an id names one rule across all roots.
class RuleTable {
 public:
  RuleTable();
  RuleTable(const RuleTable&) = delete;
  RuleTable& operator=(const RuleTable&) = delete;

  Rule& add_rule();
  Rule& rule(RuleId id) { return rules_[static_cast<std::size_t>(id)]; }
  std::size_t rule_count() const { return rules_.size() - 1; }
  const CaptureRule& capture(CaptureId id) const { return captures_[static_cast<std::size_t>(id - 1)]; }
  CaptureId add_capture(const CaptureRule& capture);
  // Keeps a scanner of a list that never changes, or an equal one kept before.
  CompiledScanner* keep(std::unique_ptr<CompiledScanner> compiled);

 private:
  std::deque<Rule> rules_;  // index = id; [0] unused. A deque: rules stay put as it grows
  std::deque<CaptureRule> captures_;
  // The same captures recur in many rules (a punctuation scope, say): each
  // is kept once, found again by what it does.
  struct CaptureHash {
    const std::deque<CaptureRule>* all;
    std::size_t operator()(CaptureId id) const;
  };
  struct SameCapture {
    const std::deque<CaptureRule>* all;
    bool operator()(CaptureId a, CaptureId b) const;
  };
  std::unordered_set<CaptureId, CaptureHash, SameCapture> capture_index_;
  // Scanners of lists that never change (a deque: rules point into it as it
  // grows), and an index of the long ones, which many rules repeat.
  struct ScannerHash {
    std::size_t operator()(const CompiledScanner* compiled) const;
  };
  struct SameScanner {
    bool operator()(const CompiledScanner* a, const CompiledScanner* b) const;
  };
  std::deque<CompiledScanner> scanners_;
  std::unordered_set<CompiledScanner*, ScannerHash, SameScanner> long_scanners_;
};

struct Injection {
  SelectorMatcher selector;
  RuleId rule = NO_RULE;
};

// One root grammar: what tokenizing it needs beyond the shared rules.
class Grammar {
 public:
  Grammar(Registry& registry, std::shared_ptr<const RawGrammar> raw);
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  Registry& registry() { return registry_; }
  const std::string& scope_name() const { return own_.raw->scope_name; }

  // The rule of the grammar's top-level patterns; compiles on first call.
  RuleId root_rule();
  // Injections written in the root grammar, by priority (L: first).
  const std::vector<Injection>& injections();
  // Bit i set when injections()[i] applies under `scopes` (with more than
  // 64 injections, bits past 63 are not given: test those selectors directly).
  // Remembered for the stacks met last: a line asks for the same few stacks
  // token after token, and lines after it for the same again.
  std::uint64_t applicable_injections(const ScopeStackPtr& scopes);
  Rule& rule(RuleId id) { return table_.rule(id); }
  const CaptureRule& capture(CaptureId id) const { return table_.capture(id); }

  // The scanner of a rule's patterns (for BeginEnd, with its end pattern, whose
  // source `end_source` replaces when the end has back-references).
  CompiledScanner* scanner(Rule& rule, const std::string* end_source, std::string* error);
  CompiledScanner* while_scanner(Rule& rule, const std::string* while_source, std::string* error);

  // The root scope with its theme style, the bottom of every scope stack.
  ScopeStackPtr root_scopes();

  // Compiles every rule the grammar can reach, included grammars too, with
  // the scanners the tokenizer would build: those of every rule it can enter
  // (measurements of the worst case; the tokenizer itself compiles lazily).
  // Returns the number of rules reached.
  std::size_t compile_all();

 private:
  // What a name resolves to: a node of the grammar compiling, or the root.
  struct Target {
    const RawRule* node = nullptr;
    bool base = false;
  };
  // Where names resolve while compiling: a grammar's repository, overlaid by
  // the repositories of enclosing include-only rules (innermost last).
  struct Context {
    GrammarRules* rules = nullptr;
    std::vector<const RawRepository*> nested;
  };
  struct PatternList {
    std::vector<RuleId> ids;
    bool has_missing = false;
  };
  // A scanner of a shared rule whose list depends on the root.
  struct RootScanner {
    CompiledScanner* compiled = nullptr;
    std::unique_ptr<RegExpSourceList> list;  // an end with back-references
  };

  RuleId compile(const RawRule& node, const Context& context);
  std::vector<CaptureId> compile_captures(const RawCaptures& captures, const Context& context);
  PatternList compile_patterns(const std::vector<const RawRule*>& items, const Context& context);
  RuleId compile_include(std::string_view include, const Context& context);
  RuleId compile_target(Target target, const Context& context);
  static Target lookup(const Context& context, std::string_view name);
  // The rules this root uses for an included grammar; nullptr when it is missing.
  GrammarRules* included(const std::string& scope);
  RuleId resolve_link(const Rule& link, bool& per_root);
  bool collect(RuleId id, RegExpSourceList& list, std::vector<RuleId>& path, bool& per_root, std::string* error);
  bool fill_list(Rule& rule, RegExpSourceList& list, bool& per_root, std::string* error);
  std::unique_ptr<RegExpSourceList> make_list(RuleId id, bool& per_root, std::string* error);

  Registry& registry_;
  RuleTable& table_;
  GrammarRules own_;
  // Included grammars this root compiles for itself; the shared ones are the registry's.
  std::unordered_map<std::string, std::unique_ptr<GrammarRules>> private_;
  std::unordered_map<RuleId, RuleId> links_;  // link rule -> its target for this root
  std::unordered_map<RuleId, RootScanner> root_scanners_;
  RuleId root_ = NO_RULE;
  bool injections_collected_ = false;
  std::vector<Injection> injections_;
  struct AppliedInjections {
    ScopeStackPtr scopes;  // held, so its address names no other stack meanwhile
    std::uint64_t mask = 0;
  };
  std::array<AppliedInjections, 64> applied_injections_{};
  ScopeStackPtr root_scopes_;
};

}  // namespace highlight

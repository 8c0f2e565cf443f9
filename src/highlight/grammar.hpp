#pragma once
// One root grammar compiled into rules, with the grammars it includes. Like
// the reference, every root keeps its own rules (so "$base" means the root),
// while decoded grammars and compiled patterns are shared through the registry.
#include <map>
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

struct Injection {
  SelectorMatcher selector;
  RuleId rule = NO_RULE;
};

class Grammar {
 public:
  Grammar(Registry& registry, std::shared_ptr<const RawGrammar> raw);
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  Registry& registry() { return registry_; }
  const std::string& scope_name() const { return instances_[0].raw->scope_name; }

  // The rule of the grammar's top-level patterns; compiles on first call.
  RuleId root_rule();
  // Injections written in the root grammar, by priority (L: first).
  const std::vector<Injection>& injections();
  Rule& rule(RuleId id) { return rules_[static_cast<std::size_t>(id)]; }
  const CaptureRule& capture(CaptureId id) const { return captures_[static_cast<std::size_t>(id - 1)]; }

  // The scanner of a rule's patterns (for BeginEnd, with its end pattern, whose
  // source `end_source` replaces when the end has back-references).
  CompiledScanner* scanner(Rule& rule, const std::string* end_source, std::string* error);
  CompiledScanner* while_scanner(Rule& rule, const std::string* while_source, std::string* error);

  // The root scope with its theme style, the bottom of every scope stack.
  ScopeStackPtr root_scopes();

  // Compiles every rule the grammar can reach, included grammars too, with
  // the scanners the tokenizer would build (measurements of the worst case;
  // the tokenizer itself compiles lazily). Returns the number of rules.
  std::size_t compile_all();

 private:
  struct Instance {
    std::shared_ptr<const RawGrammar> raw;
    std::vector<RuleId> ids;  // by RawRule::index; NO_RULE until compiled
  };
  struct NodeRef {
    int instance = -1;
    const RawRule* node = nullptr;
  };
  // Where names resolve while compiling: an instance's repository, overlaid by
  // the repositories of enclosing include-only rules (innermost last).
  struct Context {
    int instance = 0;
    std::vector<const RawRepository*> nested;
  };
  struct PatternList {
    std::vector<RuleId> ids;
    bool has_missing = false;
  };

  RuleId compile(NodeRef ref, const Context& context);
  // `owner`: the instance the listed nodes belong to.
  std::vector<CaptureId> compile_captures(const RawCaptures& captures, int owner, const Context& context);
  PatternList compile_patterns(const std::vector<const RawRule*>& items, int owner, const Context& context);
  RuleId compile_include(std::string_view include, const Context& context);
  NodeRef lookup(const Context& context, std::string_view name) const;
  int external_instance(const std::string& scope, bool decode);
  RuleId resolve_deferred(const Rule& rule);
  CompiledScanner* keep(std::unique_ptr<CompiledScanner> compiled);
  CaptureId add_capture(const CaptureRule& capture);
  bool collect(RuleId id, RegExpSourceList& list, std::vector<RuleId>& path, std::string* error);
  bool fill_list(Rule& rule, RegExpSourceList& list, std::string* error);
  std::unique_ptr<RegExpSourceList> make_list(RuleId id, std::string* error);

  Registry& registry_;
  std::vector<Instance> instances_;  // [0] is the root
  std::unordered_map<std::string, int> instance_by_scope_;
  std::unordered_map<std::string, RuleId> deferred_by_scope_;
  struct DeferredInclude {
    std::string scope;
    RuleId resolved = NO_RULE;
    bool resolving = false;
  };
  std::unordered_map<RuleId, DeferredInclude> deferred_;  // by rule id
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
  RuleId root_ = NO_RULE;
  bool injections_collected_ = false;
  std::vector<Injection> injections_;
  ScopeStackPtr root_scopes_;
};

}  // namespace highlight

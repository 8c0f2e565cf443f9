/*
 * Turns a decoded grammar into numbered rules and builds, on demand, the scanners that search for
 * them. compile walks the raw rules and fills the table obtained from the registry; links stand in
 * for a base that differs by root and for whole foreign grammars until a scan needs them. scanner
 * then flattens a rule's patterns through collect, which resolves those links, and keeps the
 * result on the rule, or in this grammar where a shared rule's result depends on the root.
 * compile_all does this ahead of time for what can be reached from the root and the injections.
 */
#include "highlight/grammar.hpp"

#include <algorithm>

#include "highlight/registry.hpp"

namespace highlight {

// The index holds only ids; its hash and equality read the captures through a pointer to
// captures_, so the table must stay where it was built.
RuleTable::RuleTable() : capture_index_(0, CaptureHash{&captures_}, SameCapture{&captures_}) {
  rules_.emplace_back();  // id 0 is no rule
}

// The id is the rule's index in rules_, so rules may only be appended and never removed.
Rule& RuleTable::add_rule() {
  Rule& rule = rules_.emplace_back();
  rule.id = static_cast<RuleId>(rules_.size() - 1);
  return rule;
}

// Capture ids start at 1, leaving 0 for "no capture", hence the id - 1 when reading the list.
std::size_t RuleTable::CaptureHash::operator()(CaptureId id) const {
  const CaptureRule& c = (*all)[static_cast<std::size_t>(id - 1)];
  std::hash<std::string_view> text;
  return text(c.name.plain().value_or("")) * 31 + text(c.content_name.plain().value_or("")) * 7 +
         static_cast<std::size_t>(c.retokenize);
}

bool RuleTable::SameCapture::operator()(CaptureId a, CaptureId b) const {
  const CaptureRule& x = (*all)[static_cast<std::size_t>(a - 1)];
  const CaptureRule& y = (*all)[static_cast<std::size_t>(b - 1)];
  return x.name.plain() == y.name.plain() && x.content_name.plain() == y.content_name.plain() &&
         x.retokenize == y.retokenize;
}

// The capture is appended before the lookup because the index can hash an id only through the
// list. With 5 captures kept, the new one becomes id 6; if it equals id 2, it is popped again and
// 2 is returned.
CaptureId RuleTable::add_capture(const CaptureRule& capture) {
  captures_.push_back(capture);
  auto id = static_cast<CaptureId>(captures_.size());
  auto [kept, added] = capture_index_.insert(id);
  if (!added) captures_.pop_back();
  return *kept;
}

// Scanners count by address, not by content. The rule ids are hashed in order, since the same
// patterns may stand for different rules.
std::size_t RuleTable::ScannerHash::operator()(const CompiledScanner* compiled) const {
  std::size_t h = std::hash<const Scanner*>()(compiled->scanner.get());
  for (RuleId id : compiled->rules) h = h * 31 + static_cast<std::size_t>(id);
  return h;
}

bool RuleTable::SameScanner::operator()(const CompiledScanner* a, const CompiledScanner* b) const {
  return a->scanner == b->scanner && a->rules == b->rules;
}

CompiledScanner* RuleTable::keep(std::unique_ptr<CompiledScanner> compiled) {
  // Long lists recur (every rule that includes the whole grammar searches
  // most of it); a short one costs less than its entry in the index.
  constexpr std::size_t SHARED_FROM = 16;
  bool indexed = compiled->rules.size() >= SHARED_FROM;
  if (indexed) {
    auto found = long_scanners_.find(compiled.get());
    if (found != long_scanners_.end()) return *found;
  }
  // The index and the callers hold pointers into scanners_, so its elements must not move when
  // more are added.
  CompiledScanner& kept = scanners_.emplace_back(std::move(*compiled));
  if (indexed) long_scanners_.insert(&kept);
  return &kept;
}

Grammar::Grammar(Registry& registry, std::shared_ptr<const RawGrammar> raw)
    : registry_(registry), table_(registry.rules()), own_{std::move(raw), {}, false} {}

RuleId Grammar::root_rule() {
  if (root_ == NO_RULE) root_ = compile(own_.raw->self, Context{&own_, {}});
  return root_;
}

ScopeStackPtr Grammar::root_scopes() {
  if (!root_scopes_) {
    std::optional<std::string_view> name = rule(root_rule()).name.plain();
    const TokenStyle& defaults = registry_.theme().defaults();
    root_scopes_ = name ? ScopeStack::root(registry_.intern(*name), defaults, true)
                        : ScopeStack::root(registry_.intern("unknown"), defaults, false);
  }
  return root_scopes_;
}

// Collected once, on first use. One selector text can yield several matchers, and all of them
// share the one compiled rule.
const std::vector<Injection>& Grammar::injections() {
  if (injections_collected_) return injections_;
  injections_collected_ = true;
  root_rule();
  for (const auto& [selector, node] : own_.raw->injections) {
    std::vector<SelectorMatcher> matchers = parse_selector(selector);
    RuleId id = compile(*node, Context{&own_, {}});
    for (SelectorMatcher& m : matchers) injections_.push_back(Injection{std::move(m), id});
  }
  // Lower priority values come first, and equal ones keep the grammar's order. The bits of
  // applicable_injections count positions in this sorted list.
  std::stable_sort(injections_.begin(), injections_.end(),
                   [](const Injection& a, const Injection& b) { return a.selector.priority < b.selector.priority; });
  return injections_;
}

std::uint64_t Grammar::applicable_injections(const ScopeStackPtr& scopes) {
  const std::vector<Injection>& all = injections();
  auto key = reinterpret_cast<std::uintptr_t>(scopes.get());
  // A small cache with one slot per hash value: a colliding stack simply replaces the old entry.
  // The shifts drop the low address bits, which alignment keeps alike, and mix in higher ones.
  AppliedInjections& slot = applied_injections_[(key >> 4 ^ key >> 10) % applied_injections_.size()];
  if (slot.scopes == scopes) return slot.mask;
  std::vector<std::string_view> names = scopes->names();
  std::uint64_t mask = 0;
  // Bit i stands for injection i, so the mask has room for the first 64 and later ones get no bit.
  for (std::size_t i = 0; i < all.size() && i < 64; ++i)
    if (all[i].selector.matches(names)) mask |= std::uint64_t{1} << i;
  slot = AppliedInjections{scopes, mask};
  return mask;
}

// Nested repositories are searched from the innermost outwards, before the special names and the
// grammar's own repository. "$self" is the grammar that holds the rule, while "$base" is only
// flagged here and left to compile_target. An unknown name gives an empty target, which becomes
// NO_RULE there.
Grammar::Target Grammar::lookup(const Context& context, std::string_view name) {
  for (auto it = context.nested.rbegin(); it != context.nested.rend(); ++it) {
    auto found = (*it)->find(name);
    if (found != (*it)->end()) return Target{found->second};
  }
  const RawGrammar& raw = *context.rules->raw;
  if (name == "$self") return Target{&raw.self};
  if (name == "$base") return Target{nullptr, true};
  auto found = raw.repository->find(name);
  if (found != raw.repository->end()) return Target{found->second};
  return {};
}

GrammarRules* Grammar::included(const std::string& scope) {
  if (GrammarRules* shared = registry_.shared_rules(scope)) return shared;
  auto it = private_.find(scope);
  if (it == private_.end()) {
    std::unique_ptr<GrammarRules> rules;
    if (std::shared_ptr<const RawGrammar> raw = registry_.raw(scope))
      rules = std::make_unique<GrammarRules>(GrammarRules{std::move(raw), {}, false});
    // A grammar that cannot be loaded is stored as null, so the registry is asked for its raw form
    // only once.
    it = private_.emplace(scope, std::move(rules)).first;
  }
  return it->second.get();
}

// Each raw rule is compiled once per GrammarRules, and later calls return the stored id whatever
// their context. The first context to reach a rule therefore settles what the names inside it
// refer to.
RuleId Grammar::compile(const RawRule& node, const Context& context) {
  GrammarRules& owner = *context.rules;
  if (owner.ids.empty()) owner.ids.assign(owner.raw->rules.size() + 1, NO_RULE);
  RuleId& slot = owner.ids[node.index];
  if (slot != NO_RULE) return slot;
  // The id is known before the rule is built, so rules that include
  // themselves refer to it while it is still in the making (no patterns yet).
  Rule& rule = table_.add_rule();  // stays put as more rules are added
  const RuleId id = rule.id;
  // This must come before any nested compile call: a rule that reaches itself would otherwise
  // recurse without end.
  slot = id;
  rule.shared = owner.shared;

  // An empty match counts as none, so such a node is still tried as a begin rule or a container.
  if (node.match && !node.match->empty()) {
    rule.kind = RuleKind::Match;
    rule.name = NameTemplate(node.name);
    rule.begin = RegExpSource(node.match, id);
    rule.captures = compile_captures(node.captures(), context);
    // Entry 0 is the whole match and needs no groups. Captures for "0" alone give size 1; a
    // capture for "2" gives size 3 and turns groups on.
    rule.begin.set_needs_groups(rule.captures.size() > 1 || rule.name.uses_captures());
  } else if (!node.begin) {
    rule.kind = RuleKind::IncludeOnly;
    rule.name = NameTemplate(node.name);
    rule.content_name = NameTemplate(node.content_name);
    // Works on a copy, so this node's repository is visible to the patterns below it but not to
    // its siblings.
    Context inner = context;
    if (node.repository) inner.nested.push_back(node.repository);
    PatternList list;
    if (node.has_patterns)
      list = compile_patterns(node.patterns, inner);
    else if (node.include && !node.include->empty())
      list = compile_patterns({&node}, inner);  // a bare include acts as a one-pattern list
    rule.patterns = std::move(list.ids);
    rule.has_missing_patterns = list.has_missing;
  } else {
    bool is_while = node.while_ && !node.while_->empty();
    rule.kind = is_while ? RuleKind::BeginWhile : RuleKind::BeginEnd;
    rule.name = NameTemplate(node.name);
    rule.content_name = NameTemplate(node.content_name);
    rule.begin = RegExpSource(node.begin, id);
    // The general captures serve as fallback for the begin and, further down, for the end or while
    // pattern, each judged separately.
    rule.captures = compile_captures(node.begin_captures().present ? node.begin_captures() : node.captures(), context);
    rule.end = std::make_unique<EndPattern>();
    EndPattern& end = *rule.end;
    if (is_while) {
      end.source = RegExpSource(node.while_, WHILE_RULE_ID);
      end.captures = compile_captures(node.while_captures().present ? node.while_captures() : node.captures(), context);
    } else {
      // The end pattern carries a reserved id instead of a rule's own, which sets it apart from
      // the nested patterns in the same scan list.
      end.source = RegExpSource(node.end, END_RULE_ID);
      end.captures = compile_captures(node.end_captures().present ? node.end_captures() : node.captures(), context);
      rule.apply_end_pattern_last = node.apply_end_pattern_last;
    }
    // Groups matter to captures past the whole match, to names built from
    // them, and to an end pattern that refers back to the begin's groups.
    rule.begin.set_needs_groups(rule.captures.size() > 1 || rule.name.uses_captures() ||
                                rule.content_name.uses_captures() || end.source.has_back_references());
    end.source.set_needs_groups(end.captures.size() > 1);
    static const std::vector<const RawRule*> none;
    PatternList list = compile_patterns(node.has_patterns ? node.patterns : none, context);
    rule.patterns = std::move(list.ids);
    rule.has_missing_patterns = list.has_missing;
  }
  return id;
}

std::vector<CaptureId> Grammar::compile_captures(const RawCaptures& captures, const Context& context) {
  std::vector<CaptureId> result;
  if (!captures.present) return result;
  int max_index = 0;
  for (const RawCapture& c : captures.entries) max_index = std::max(max_index, c.index);
  // The result is indexed by group number, with 0 in the gaps: captures for 1 and 3 give four
  // entries, of which 0 and 2 stay 0. If a number occurs twice, the later entry wins.
  result.assign(static_cast<std::size_t>(max_index) + 1, 0);
  // Numbered keys come in numeric order, as the grammar's object iterates.
  auto entries = captures.entries;
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  for (const RawCapture& c : entries) {
    RuleId retokenize = c.rule ? compile(*c.rule, context) : NO_RULE;
    result[static_cast<std::size_t>(c.index)] =
        table_.add_capture(CaptureRule{NameTemplate(c.name), NameTemplate(c.content_name), retokenize});
  }
  return result;
}

RuleId Grammar::compile_target(Target target, const Context& context) {
  if (target.base) {
    // Shared rules reach the root through a link each root resolves itself.
    if (context.rules->shared) return registry_.base_link();
    return root_rule();
  }
  // A name that was not found ends here as NO_RULE, which compile_patterns leaves out and counts
  // as missing.
  return target.node ? compile(*target.node, context) : NO_RULE;
}

// Handles "$self" and "$base", "#name" in the current context, "scope" for a whole grammar and
// "scope#name" for one of its rules. For "source.cpp#comments" the hash is at 10, so the scope is
// "source.cpp" and the name "comments".
RuleId Grammar::compile_include(std::string_view include, const Context& context) {
  if (include == "$base" || include == "$self") return compile_target(lookup(context, include), context);
  std::size_t hash = include.find('#');
  if (hash == 0) return compile_target(lookup(context, include.substr(1)), context);
  std::string scope(include.substr(0, hash));
  if (!registry_.has(scope)) return NO_RULE;
  // A whole grammar is decoded when the tokenizer first reaches it; until
  // then only its existence counts.
  if (hash == std::string::npos) return registry_.deferred_link(scope);
  // A shared grammar names only shared grammars this way (the registry shares
  // no grammar that names an unshared one), so the target is the same for every root.
  GrammarRules* rules = included(scope);
  if (!rules) return NO_RULE;
  // The name is looked up in the other grammar with no nested repositories, since those of the
  // including rule mean nothing there.
  Context top{rules, {}};
  return compile_target(lookup(top, include.substr(hash + 1)), top);
}

Grammar::PatternList Grammar::compile_patterns(const std::vector<const RawRule*>& items, const Context& context) {
  PatternList list;
  for (const RawRule* item : items) {
    // An empty include counts as no include at all, like any empty text.
    bool includes = item->include && !item->include->empty();
    RuleId id = includes ? compile_include(*item->include, context) : compile(*item, context);
    if (id == NO_RULE) continue;
    const Rule& rule = this->rule(id);
    // A container whose every pattern went missing is dropped entirely; one
    // still being built (a self reference) is kept.
    bool skip = (rule.kind == RuleKind::IncludeOnly || rule.kind == RuleKind::BeginEnd ||
                 rule.kind == RuleKind::BeginWhile) &&
                rule.has_missing_patterns && rule.patterns.empty();
    if (!skip) list.ids.push_back(id);
  }
  // Dropped containers count as missing too, so the loss passes upwards: if a container's only
  // item is dropped, its own list is empty with has_missing set, and its parent drops it as well.
  // Three items with two ids kept also set the flag, but that container stays.
  list.has_missing = items.size() != list.ids.size();
  list.ids.shrink_to_fit();
  return list;
}

// Finds the rule a link stands for, first in the registry, where an answer holds for every root,
// then among this root's own answers. per_root is only ever set to true, so a caller can pass one
// flag through many links and learn whether any of them depended on the root.
RuleId Grammar::resolve_link(const Rule& link, bool& per_root) {
  if (link.kind == RuleKind::Base) {
    per_root = true;
    return root_rule();
  }
  Registry::Link& shared = registry_.link(link.id);
  if (shared.target != NO_RULE) return shared.target;
  auto mine = links_.find(link.id);
  if (mine != links_.end()) {
    per_root = true;
    return mine->second;
  }
  GrammarRules* rules = included(shared.scope);
  // NO_RULE already means "not resolved yet", so a grammar that is not there needs another value
  // or it would be looked up each time. Callers treat both as nothing to scan.
  RuleId target = END_RULE_ID;  // nothing to include
  if (rules) target = compile(rules->raw->self, Context{rules, {}});
  if (!rules || rules->shared) {
    // The link is fetched again instead of using the reference from above, because compile may
    // have registered further links in the meantime.
    registry_.link(link.id).target = target;
  } else {
    links_.emplace(link.id, target);
    per_root = true;
  }
  return target;
}

// Appends the patterns a scan must try, depth first and in grammar order. Match and begin rules
// add one pattern and end the descent; containers and links are replaced by what they hold. On
// failure the list and the path are left half filled, so the caller has to discard them.
bool Grammar::collect(RuleId id, RegExpSourceList& list, std::vector<RuleId>& path, bool& per_root,
                      std::string* error) {
  Rule* rule = &this->rule(id);
  switch (rule->kind) {
    case RuleKind::Match:
    case RuleKind::BeginEnd:
    case RuleKind::BeginWhile:
      list.push(&rule->begin);
      return true;
    case RuleKind::Deferred:
    case RuleKind::Base: {
      RuleId target = resolve_link(*rule, per_root);
      // A link with nothing behind it adds no pattern and is no error.
      return target <= NO_RULE || collect(target, list, path, per_root, error);
    }
    case RuleKind::IncludeOnly:
      break;
  }
  // Include-only rules that include each other would never finish.
  if (std::find(path.begin(), path.end(), id) != path.end()) {
    if (error) *error = "include cycle in grammar " + scope_name();
    return false;
  }
  // The path holds only the containers open at this moment. One that is included twice side by
  // side is therefore no cycle, and its patterns are listed twice.
  path.push_back(id);
  for (RuleId p : rule->patterns)
    if (!collect(p, list, path, per_root, error)) return false;
  path.pop_back();
  return true;
}

bool Grammar::fill_list(Rule& rule, RegExpSourceList& list, bool& per_root, std::string* error) {
  // Starting with the rule itself catches a container that includes itself. A begin rule among its
  // own patterns is fine: collect takes its begin pattern and goes no deeper.
  std::vector<RuleId> path{rule.id};
  for (RuleId p : rule.patterns)
    if (!collect(p, list, path, per_root, error)) return false;
  return true;
}

std::unique_ptr<RegExpSourceList> Grammar::make_list(RuleId id, bool& per_root, std::string* error) {
  auto list = std::make_unique<RegExpSourceList>();
  Rule& r = rule(id);
  switch (r.kind) {
    case RuleKind::Match:
      list->push(&r.begin);
      break;
    case RuleKind::IncludeOnly:
    // A begin/while rule's while pattern is not in this list; while_scanner keeps it in one of its
    // own.
    case RuleKind::BeginWhile:
      if (!fill_list(r, *list, per_root, error)) return nullptr;
      break;
    case RuleKind::BeginEnd:
      if (!fill_list(r, *list, per_root, error)) return nullptr;
      // An end pattern with back references is added as the list's own entry, because its text is
      // replaced for each begin match. Otherwise it goes in front of the nested patterns, or
      // behind them when the rule asks for that.
      if (r.end->source.has_back_references())
        list->add_own(r.end->source, r.apply_end_pattern_last);
      else if (r.apply_end_pattern_last)
        list->push(&r.end->source);
      else
        list->unshift(&r.end->source);
      break;
    case RuleKind::Deferred:
    case RuleKind::Base:
      if (error) *error = "rule cannot scan";
      return nullptr;
  }
  return list;
}

// Returns the scanner for a rule on top of the stack, or null with error set when its list cannot
// be built. A finished scanner is kept on the rule, or in root_scanners_ when the rule is shared
// but its list depends on the root. Rules whose end refers back to the begin keep their list
// instead and compile it on each call.
CompiledScanner* Grammar::scanner(Rule& rule, const std::string* end_source, std::string* error) {
  if (rule.compiled) return rule.compiled;
  RootScanner* mine = rule.per_root ? &root_scanners_[rule.id] : nullptr;
  // A shared rule's list that depends on the root is kept by the root.
  auto keep_here = [&](bool per_root) {
    // An unshared rule belongs to this root alone, so even a list that depends on the root can
    // stay on the rule.
    if (!per_root || !rule.shared) return false;
    rule.per_root = true;
    if (!mine) mine = &root_scanners_[rule.id];
    return true;
  };
  if (rule.kind == RuleKind::BeginEnd && rule.end->source.has_back_references()) {
    // The end source changes with each begin match: the list stays to compile again.
    std::unique_ptr<RegExpSourceList>* list = mine ? &mine->list : &rule.end->list;
    if (!*list) {
      bool per_root = false;
      std::unique_ptr<RegExpSourceList> made = make_list(rule.id, per_root, error);
      if (!made) return nullptr;
      // Only building the list shows whether it depends on the root. The destination is switched
      // before the store, so one root's patterns never end up in a rule that other roots use.
      if (keep_here(per_root)) list = &mine->list;
      *list = std::move(made);
    }
    if (end_source) (*list)->set_own_source(*end_source);
    return (*list)->compile(registry_.pool(), error);
  }
  if (mine && mine->compiled) return mine->compiled;
  bool per_root = false;
  std::unique_ptr<RegExpSourceList> list = make_list(rule.id, per_root, error);
  if (!list || !list->compile(registry_.pool(), error)) return nullptr;
  // The list never changes: only its scanner is needed from now on.
  CompiledScanner* kept = table_.keep(list->take_compiled());
  // rule.per_root was set for every root by the first that found the dependence; each later root
  // then goes straight to its own entry and fills it here.
  if (keep_here(per_root))
    mine->compiled = kept;
  else
    rule.compiled = kept;
  return kept;
}

// The list holds the while pattern alone and no links, so it does not depend on the root and can
// stay on the rule even when that is shared.
CompiledScanner* Grammar::while_scanner(Rule& rule, const std::string* while_source, std::string* error) {
  EndPattern& end = *rule.end;
  if (!end.while_list) {
    end.while_list = std::make_unique<RegExpSourceList>();
    if (end.source.has_back_references())
      end.while_list->add_own(end.source, true);
    else
      end.while_list->push(&end.source);
  }
  if (end.source.has_back_references()) end.while_list->set_own_source(while_source ? *while_source : std::string());
  return end.while_list->compile(registry_.pool(), error);
}

// Walks everything reachable and builds its scanners in advance, returning the number of distinct
// rule ids visited, links included. A rule that fails to compile does not stop the walk.
std::size_t Grammar::compile_all() {
  std::string error;
  // A rule is scanned when it is the top of the stack: the root, an injection,
  // a begin rule, a capture's rule. Others are only listed in those scans.
  auto enter = [&](RuleId id) {
    if (id <= NO_RULE) return;
    Rule& r = rule(id);
    if (r.kind == RuleKind::Deferred || r.kind == RuleKind::Base) return;
    if (r.kind == RuleKind::BeginWhile) while_scanner(r, nullptr, &error);
    scanner(r, nullptr, &error);
  };
  std::vector<RuleId> pending{root_rule()};
  for (const Injection& injection : injections()) pending.push_back(injection.rule);
  // The root and the injections are entered here because they may be plain containers, which the
  // walk below lists but does not scan.
  for (RuleId id : pending) enter(id);
  std::unordered_set<RuleId> reached;
  while (!pending.empty()) {
    RuleId id = pending.back();
    pending.pop_back();
    // Recursive grammars reach the same rules again and again; the set ends the walk. Ids up to
    // NO_RULE come from captures without a rule and from links with nothing behind them.
    if (id <= NO_RULE || !reached.insert(id).second) continue;
    Rule& r = rule(id);
    if (r.kind == RuleKind::Deferred || r.kind == RuleKind::Base) {
      bool per_root = false;
      // Resolving a link compiles the grammar behind it, so the walk goes on into grammars that
      // were only named so far.
      pending.push_back(resolve_link(r, per_root));
      continue;
    }
    if (r.kind == RuleKind::BeginEnd || r.kind == RuleKind::BeginWhile) enter(id);
    pending.insert(pending.end(), r.patterns.begin(), r.patterns.end());
    auto retokenize = [&](CaptureId c) {
      if (!c) return;
      // A capture's rule is scanned on its own even if it is a container, so it is entered here
      // and not left to the walk.
      enter(capture(c).retokenize);
      pending.push_back(capture(c).retokenize);
    };
    for (CaptureId c : r.captures) retokenize(c);
    if (r.end)
      for (CaptureId c : r.end->captures) retokenize(c);
  }
  return reached.size();
}

}  // namespace highlight

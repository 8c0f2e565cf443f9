#include "highlight/grammar.hpp"

#include <algorithm>

#include "highlight/registry.hpp"

namespace highlight {

Grammar::Grammar(Registry& registry, std::shared_ptr<const RawGrammar> raw)
    : registry_(registry), capture_index_(0, CaptureHash{&captures_}, SameCapture{&captures_}) {
  instances_.push_back(Instance{std::move(raw), {}});
  rules_.emplace_back();  // id 0 is no rule
}

RuleId Grammar::root_rule() {
  if (root_ == NO_RULE) root_ = compile(NodeRef{0, &instances_[0].raw->self}, Context{0, {}});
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

const std::vector<Injection>& Grammar::injections() {
  if (injections_collected_) return injections_;
  injections_collected_ = true;
  root_rule();
  for (const auto& [selector, node] : instances_[0].raw->injections) {
    std::vector<SelectorMatcher> matchers = parse_selector(selector);
    RuleId id = compile(NodeRef{0, node}, Context{0, {}});
    for (SelectorMatcher& m : matchers) injections_.push_back(Injection{std::move(m), id});
  }
  std::stable_sort(injections_.begin(), injections_.end(),
                   [](const Injection& a, const Injection& b) { return a.selector.priority < b.selector.priority; });
  return injections_;
}

Grammar::NodeRef Grammar::lookup(const Context& context, std::string_view name) const {
  for (auto it = context.nested.rbegin(); it != context.nested.rend(); ++it) {
    auto found = (*it)->find(name);
    if (found != (*it)->end()) return NodeRef{context.instance, found->second};
  }
  const RawGrammar& raw = *instances_[static_cast<std::size_t>(context.instance)].raw;
  if (name == "$self") return NodeRef{context.instance, &raw.self};
  if (name == "$base") return NodeRef{0, &instances_[0].raw->self};
  auto found = raw.repository->find(name);
  if (found != raw.repository->end()) return NodeRef{context.instance, found->second};
  return {};
}

int Grammar::external_instance(const std::string& scope, bool decode) {
  auto it = instance_by_scope_.find(scope);
  if (it != instance_by_scope_.end()) return it->second;
  if (!decode) return -1;
  std::shared_ptr<const RawGrammar> raw = registry_.raw(scope);
  int index = -1;
  if (raw) {
    index = static_cast<int>(instances_.size());
    instances_.push_back(Instance{std::move(raw), {}});
  }
  instance_by_scope_.emplace(scope, index);
  return index;
}

RuleId Grammar::compile(NodeRef ref, const Context& context) {
  std::vector<RuleId>& ids = instances_[static_cast<std::size_t>(ref.instance)].ids;
  if (ids.empty()) ids.assign(instances_[static_cast<std::size_t>(ref.instance)].raw->rules.size() + 1, NO_RULE);
  RuleId& slot = ids[ref.node->index];
  if (slot != NO_RULE) return slot;
  auto id = static_cast<RuleId>(rules_.size());
  // The id is known before the rule is built, so rules that include
  // themselves refer to it while it is still in the making (no patterns yet).
  slot = id;
  Rule& rule = rules_.emplace_back();  // stays put as more rules are added

  const RawRule& node = *ref.node;
  rule.id = id;
  if (node.match && !node.match->empty()) {
    rule.kind = RuleKind::Match;
    rule.name = NameTemplate(node.name);
    rule.begin = RegExpSource(node.match, id);
    rule.captures = compile_captures(node.captures(), ref.instance, context);
    rule.begin.set_needs_groups(rule.captures.size() > 1 || rule.name.uses_captures());
  } else if (!node.begin) {
    rule.kind = RuleKind::IncludeOnly;
    rule.name = NameTemplate(node.name);
    rule.content_name = NameTemplate(node.content_name);
    Context inner = context;
    if (node.repository) inner.nested.push_back(node.repository);
    PatternList list;
    if (node.has_patterns)
      list = compile_patterns(node.patterns, ref.instance, inner);
    else if (node.include && !node.include->empty())
      list = compile_patterns({&node}, ref.instance, inner);  // a bare include acts as a one-pattern list
    rule.patterns = std::move(list.ids);
    rule.has_missing_patterns = list.has_missing;
  } else {
    bool is_while = node.while_ && !node.while_->empty();
    rule.kind = is_while ? RuleKind::BeginWhile : RuleKind::BeginEnd;
    rule.name = NameTemplate(node.name);
    rule.content_name = NameTemplate(node.content_name);
    rule.begin = RegExpSource(node.begin, id);
    rule.captures = compile_captures(node.begin_captures().present ? node.begin_captures() : node.captures(), ref.instance, context);
    rule.end = std::make_unique<EndPattern>();
    EndPattern& end = *rule.end;
    if (is_while) {
      end.source = RegExpSource(node.while_, WHILE_RULE_ID);
      end.captures =
          compile_captures(node.while_captures().present ? node.while_captures() : node.captures(), ref.instance, context);
    } else {
      end.source = RegExpSource(node.end, END_RULE_ID);
      end.captures =
          compile_captures(node.end_captures().present ? node.end_captures() : node.captures(), ref.instance, context);
      rule.apply_end_pattern_last = node.apply_end_pattern_last;
    }
    // Groups matter to captures past the whole match, to names built from
    // them, and to an end pattern that refers back to the begin's groups.
    rule.begin.set_needs_groups(rule.captures.size() > 1 || rule.name.uses_captures() ||
                                 rule.content_name.uses_captures() || end.source.has_back_references());
    end.source.set_needs_groups(end.captures.size() > 1);
    static const std::vector<const RawRule*> none;
    PatternList list = compile_patterns(node.has_patterns ? node.patterns : none, ref.instance, context);
    rule.patterns = std::move(list.ids);
    rule.has_missing_patterns = list.has_missing;
  }
  return id;
}

std::vector<CaptureId> Grammar::compile_captures(const RawCaptures& captures, int owner, const Context& context) {
  std::vector<CaptureId> result;
  if (!captures.present) return result;
  int max_index = 0;
  for (const auto& [index, node] : captures.entries) max_index = std::max(max_index, index);
  result.assign(static_cast<std::size_t>(max_index) + 1, 0);
  // Numbered keys come in numeric order, as the grammar's object iterates.
  auto entries = captures.entries;
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [index, node] : entries) {
    RuleId retokenize = node->has_patterns ? compile(NodeRef{owner, node}, context) : NO_RULE;
    result[static_cast<std::size_t>(index)] =
        add_capture(CaptureRule{NameTemplate(node->name), NameTemplate(node->content_name), retokenize});
  }
  return result;
}

std::size_t Grammar::CaptureHash::operator()(CaptureId id) const {
  const CaptureRule& c = (*all)[static_cast<std::size_t>(id - 1)];
  std::hash<std::string_view> text;
  return text(c.name.plain().value_or("")) * 31 + text(c.content_name.plain().value_or("")) * 7 +
         static_cast<std::size_t>(c.retokenize);
}

bool Grammar::SameCapture::operator()(CaptureId a, CaptureId b) const {
  const CaptureRule& x = (*all)[static_cast<std::size_t>(a - 1)];
  const CaptureRule& y = (*all)[static_cast<std::size_t>(b - 1)];
  return x.name.plain() == y.name.plain() && x.content_name.plain() == y.content_name.plain() &&
         x.retokenize == y.retokenize;
}

CaptureId Grammar::add_capture(const CaptureRule& capture) {
  captures_.push_back(capture);
  auto id = static_cast<CaptureId>(captures_.size());
  auto [kept, added] = capture_index_.insert(id);
  if (!added) captures_.pop_back();
  return *kept;
}

RuleId Grammar::compile_include(std::string_view include, const Context& context) {
  if (include == "$base" || include == "$self") {
    NodeRef target = lookup(context, include);
    return target.node ? compile(target, context) : NO_RULE;
  }
  std::size_t hash = include.find('#');
  if (hash == 0) {
    NodeRef target = lookup(context, include.substr(1));
    return target.node ? compile(target, context) : NO_RULE;
  }
  std::string scope(include.substr(0, hash));
  if (hash == std::string::npos) {
    // A whole grammar is decoded when the tokenizer first reaches it; until
    // then only its existence counts.
    int instance = external_instance(scope, false);
    if (instance < 0) {
      if (instance_by_scope_.count(scope) || !registry_.has(scope)) return NO_RULE;
      auto [it, added] = deferred_by_scope_.emplace(scope, NO_RULE);
      if (added) {
        Rule& rule = rules_.emplace_back();
        rule.kind = RuleKind::Deferred;
        rule.id = static_cast<RuleId>(rules_.size() - 1);
        deferred_.emplace(rule.id, DeferredInclude{scope});
        it->second = rule.id;
      }
      return it->second;
    }
    return compile(NodeRef{instance, &instances_[static_cast<std::size_t>(instance)].raw->self}, Context{instance, {}});
  }
  if (!registry_.has(scope)) return NO_RULE;
  int instance = external_instance(scope, true);
  if (instance < 0) return NO_RULE;
  Context top{instance, {}};
  NodeRef target = lookup(top, include.substr(hash + 1));
  return target.node ? compile(target, top) : NO_RULE;
}

Grammar::PatternList Grammar::compile_patterns(const std::vector<const RawRule*>& items, int owner,
                                               const Context& context) {
  PatternList list;
  for (const RawRule* item : items) {
    // An empty include counts as no include at all, like any empty text.
    bool includes = item->include && !item->include->empty();
    RuleId id = includes ? compile_include(*item->include, context) : compile(NodeRef{owner, item}, context);
    if (id == NO_RULE) continue;
    const Rule& rule = this->rule(id);
    // A container whose every pattern went missing is dropped entirely; one
    // still being built (a self reference) is kept.
    bool skip = (rule.kind == RuleKind::IncludeOnly || rule.kind == RuleKind::BeginEnd ||
                 rule.kind == RuleKind::BeginWhile) &&
                rule.has_missing_patterns && rule.patterns.empty();
    if (!skip) list.ids.push_back(id);
  }
  list.has_missing = items.size() != list.ids.size();
  list.ids.shrink_to_fit();
  return list;
}

RuleId Grammar::resolve_deferred(const Rule& rule) {
  DeferredInclude& deferred = deferred_.at(rule.id);
  if (deferred.resolved != NO_RULE || deferred.resolving) return deferred.resolved;
  deferred.resolving = true;
  std::string scope = deferred.scope;
  int instance = external_instance(scope, true);
  RuleId target = END_RULE_ID;  // nothing to include
  if (instance >= 0)
    target = compile(NodeRef{instance, &instances_[static_cast<std::size_t>(instance)].raw->self}, Context{instance, {}});
  deferred.resolved = target;
  deferred.resolving = false;
  return target;
}

bool Grammar::collect(RuleId id, RegExpSourceList& list, std::vector<RuleId>& path, std::string* error) {
  Rule* rule = &this->rule(id);
  switch (rule->kind) {
    case RuleKind::Match:
    case RuleKind::BeginEnd:
    case RuleKind::BeginWhile:
      list.push(&rule->begin);
      return true;
    case RuleKind::Deferred: {
      RuleId target = resolve_deferred(*rule);
      return target <= NO_RULE || collect(target, list, path, error);
    }
    case RuleKind::IncludeOnly:
      break;
  }
  // Include-only rules that include each other would never finish.
  if (std::find(path.begin(), path.end(), id) != path.end()) {
    if (error) *error = "include cycle in grammar " + scope_name();
    return false;
  }
  path.push_back(id);
  std::vector<RuleId> patterns = rule->patterns;  // compiling may grow rules_
  for (RuleId p : patterns)
    if (!collect(p, list, path, error)) return false;
  path.pop_back();
  return true;
}

bool Grammar::fill_list(Rule& rule, RegExpSourceList& list, std::string* error) {
  std::vector<RuleId> path{rule.id};
  std::vector<RuleId> patterns = rule.patterns;
  for (RuleId p : patterns)
    if (!collect(p, list, path, error)) return false;
  return true;
}

std::unique_ptr<RegExpSourceList> Grammar::make_list(RuleId id, std::string* error) {
  auto list = std::make_unique<RegExpSourceList>();
  Rule& r = rule(id);
  switch (r.kind) {
    case RuleKind::Match:
      list->push(&r.begin);
      break;
    case RuleKind::IncludeOnly:
    case RuleKind::BeginWhile:
      if (!fill_list(rule(id), *list, error)) return nullptr;
      break;
    case RuleKind::BeginEnd: {
      if (!fill_list(rule(id), *list, error)) return nullptr;
      Rule& be = rule(id);
      if (be.end->source.has_back_references())
        list->add_own(be.end->source, be.apply_end_pattern_last);
      else if (be.apply_end_pattern_last)
        list->push(&be.end->source);
      else
        list->unshift(&be.end->source);
      break;
    }
    case RuleKind::Deferred:
      if (error) *error = "rule cannot scan";
      return nullptr;
  }
  return list;
}

CompiledScanner* Grammar::scanner(Rule& rule_ref, const std::string* end_source, std::string* error) {
  if (rule_ref.compiled) return rule_ref.compiled;
  RuleId id = rule_ref.id;
  if (rule_ref.kind == RuleKind::BeginEnd && rule_ref.end->source.has_back_references()) {
    // The end source changes with each begin match: the list stays to compile again.
    if (!rule_ref.end->list) {
      std::unique_ptr<RegExpSourceList> list = make_list(id, error);
      if (!list) return nullptr;
      rule(id).end->list = std::move(list);
    }
    RegExpSourceList& list = *rule(id).end->list;
    if (end_source) list.set_own_source(*end_source);
    return list.compile(registry_.pool(), error);
  }
  std::unique_ptr<RegExpSourceList> list = make_list(id, error);
  if (!list || !list->compile(registry_.pool(), error)) return nullptr;
  // The list never changes: only its scanner is needed from now on.
  return rule(id).compiled = keep(list->take_compiled());
}

std::size_t Grammar::ScannerHash::operator()(const CompiledScanner* compiled) const {
  std::size_t h = std::hash<const Scanner*>()(compiled->scanner.get());
  for (RuleId id : compiled->rules) h = h * 31 + static_cast<std::size_t>(id);
  return h;
}

bool Grammar::SameScanner::operator()(const CompiledScanner* a, const CompiledScanner* b) const {
  return a->scanner == b->scanner && a->rules == b->rules;
}

CompiledScanner* Grammar::keep(std::unique_ptr<CompiledScanner> compiled) {
  // Long lists recur (every rule that includes the whole grammar searches
  // most of it); a short one costs less than its entry in the index.
  constexpr std::size_t SHARED_FROM = 16;
  bool indexed = compiled->rules.size() >= SHARED_FROM;
  if (indexed) {
    auto found = long_scanners_.find(compiled.get());
    if (found != long_scanners_.end()) return *found;
  }
  CompiledScanner& kept = scanners_.emplace_back(std::move(*compiled));
  if (indexed) long_scanners_.insert(&kept);
  return &kept;
}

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

std::size_t Grammar::compile_all() {
  root_rule();
  injections();
  std::string error;
  for (std::size_t id = 1; id < rules_.size(); ++id) {
    Rule& r = rules_[id];
    switch (r.kind) {
      case RuleKind::Deferred:
        resolve_deferred(r);
        break;
      case RuleKind::BeginWhile:
        while_scanner(r, nullptr, &error);
        scanner(r, nullptr, &error);
        break;
      case RuleKind::Match:
      case RuleKind::IncludeOnly:
      case RuleKind::BeginEnd:
        scanner(r, nullptr, &error);
        break;
    }
  }
  return rules_.size() - 1;
}

}  // namespace highlight

#include "highlight/registry.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace highlight {

namespace {

// Whether a rule's meaning can depend on the path that first reached it. An
// include-only rule with its own repository overlays it on the names its
// patterns resolve, and on those of rules first compiled from there, wherever
// they are written; the rule compiler keeps a rule as first compiled. Every
// path is followed here, with the repositories in effect: when each name
// resolves the same on all of them, the first path does not matter.
bool path_dependent(const RawGrammar& raw) {
  bool scoped = false;
  for (const RawRule& r : raw.rules)
    scoped = scoped || (r.repository && !(r.match && !r.match->empty()) && !r.begin);
  if (!scoped) return false;

  using Scopes = std::vector<const RawRepository*>;  // innermost last, each once
  struct Found {
    const RawRule* node;
    bool base;
    bool operator==(const Found&) const = default;
  };
  auto lookup = [&](const Scopes& scopes, std::string_view name) -> Found {
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
      auto found = (*it)->find(name);
      if (found != (*it)->end()) return {found->second, false};
    }
    if (name == "$self") return {&raw.self, false};
    if (name == "$base") return {nullptr, true};
    auto found = raw.repository->find(name);
    return {found != raw.repository->end() ? found->second : nullptr, false};
  };
  std::set<std::pair<const RawRule*, Scopes>> compiled;
  std::unordered_map<const RawRule*, Found> resolved;  // by include
  std::vector<std::pair<const RawRule*, Scopes>> pending;
  bool dependent = false;
  auto include = [&](const RawRule& item, const Scopes& scopes) {
    std::string_view name = *item.include;
    if (name != "$base" && name != "$self") {
      if (name.front() != '#') return;  // another grammar: its own names
      name.remove_prefix(1);
    }
    Found target = lookup(scopes, name);
    auto [known, added] = resolved.emplace(&item, target);
    dependent = dependent || !(known->second == target);
    if (target.node) pending.emplace_back(target.node, scopes);
  };
  auto items = [&](const std::vector<const RawRule*>& list, const Scopes& scopes) {
    for (const RawRule* item : list) {
      if (item->include && !item->include->empty())
        include(*item, scopes);
      else
        pending.emplace_back(item, scopes);
    }
  };
  pending.emplace_back(&raw.self, Scopes{});
  for (const auto& [name, node] : *raw.repository) pending.emplace_back(node, Scopes{});
  for (const auto& [selector, node] : raw.injections) pending.emplace_back(node, Scopes{});
  while (!pending.empty() && !dependent) {
    auto [node, scopes] = std::move(pending.back());
    pending.pop_back();
    if (!compiled.emplace(node, scopes).second) continue;
    for (const RawCaptures* c : {&node->captures(), &node->begin_captures(), &node->end_captures(), &node->while_captures()})
      for (const RawCapture& capture : c->entries)
        if (capture.rule) pending.emplace_back(capture.rule, scopes);
    if (node->match && !node->match->empty()) continue;
    if (!node->begin && node->repository) {
      std::erase(scopes, node->repository);  // the innermost copy decides alone
      scopes.push_back(node->repository);
    }
    if (node->has_patterns)
      items(node->patterns, scopes);
    else if (!node->begin && node->include && !node->include->empty())
      include(*node, scopes);
  }
  return dependent;
}

// The grammars whose rules this one names ("scope#name"): compiling it compiles those.
std::vector<std::string> named_grammars(const RawGrammar& raw) {
  std::vector<std::string> scopes;
  for (const RawRule& r : raw.rules) {
    if (!r.include) continue;
    std::size_t hash = r.include->find('#');
    if (hash == 0 || hash == std::string_view::npos) continue;
    std::string scope(r.include->substr(0, hash));
    if (std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) scopes.push_back(std::move(scope));
  }
  return scopes;
}

}  // namespace

Registry::Registry(GrammarSource source, Theme theme) : source_(std::move(source)), theme_(std::move(theme)) {}

Registry::~Registry() = default;

std::shared_ptr<const RawGrammar> Registry::raw(std::string_view scope) {
  std::string key(scope);
  auto it = raw_.find(key);
  if (it != raw_.end()) return it->second;
  std::shared_ptr<const RawGrammar> grammar;
  if (source_.load) {
    if (std::optional<std::string> json = source_.load(scope)) {
      if (auto decoded = decode_grammar(*json)) grammar = std::move(*decoded);
    }
  }
  raw_.emplace(key, grammar);
  exists_[key] = grammar != nullptr;
  return grammar;
}

bool Registry::has(std::string_view scope) {
  std::string key(scope);
  auto it = exists_.find(key);
  if (it != exists_.end()) return it->second;
  if (!source_.exists) return raw(scope) != nullptr;
  bool found = source_.exists(scope);
  exists_.emplace(std::move(key), found);
  return found;
}

Grammar* Registry::grammar(std::string_view scope) {
  std::string key(scope);
  auto it = grammars_.find(key);
  if (it != grammars_.end()) return it->second.get();
  std::unique_ptr<Grammar> grammar;
  if (auto r = raw(scope)) grammar = std::make_unique<Grammar>(*this, std::move(r));
  return grammars_.emplace(std::move(key), std::move(grammar)).first->second.get();
}

const ScopeName* Registry::intern(std::string_view name) {
  // The text is compared too: a name built from captures reuses one buffer.
  RecentName& recent = recent_names_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 2 ^ name.size()) %
                                     recent_names_.size()];
  if (recent.data == name.data() && recent.name->text == name) return recent.name;
  auto it = names_.find(name);
  if (it == names_.end()) {
    std::string key(name);
    auto entry = std::make_unique<ScopeName>();
    entry->text = key;
    entry->theme_rules = theme_.rules_for(name);
    it = names_.emplace(std::move(key), std::move(entry)).first;
  }
  recent = RecentName{name.data(), it->second.get()};
  return recent.name;
}

GrammarRules* Registry::shared_rules(std::string_view scope) {
  auto it = shared_.find(std::string(scope));
  if (it != shared_.end()) return it->second.get();
  // The grammars it names, and those they name, decide together (they may
  // name each other): each starts shareable unless its names depend on the
  // path, and a grammar naming an unshareable one becomes unshareable until
  // nothing changes.
  struct Judged {
    std::shared_ptr<const RawGrammar> raw;
    std::vector<std::string> named;
    bool shareable = false;
    bool known = false;  // judged before
  };
  std::unordered_map<std::string, Judged> judged;
  std::vector<std::string> pending{std::string(scope)};
  while (!pending.empty()) {
    std::string s = std::move(pending.back());
    pending.pop_back();
    if (judged.count(s)) continue;
    // A missing grammar names nothing and is named harmlessly: it compiles to nothing.
    std::shared_ptr<const RawGrammar> raw = has(s) ? this->raw(s) : nullptr;
    if (auto known = shared_.find(s); known != shared_.end() || !raw) {
      judged.emplace(std::move(s), Judged{raw, {}, !raw || known->second != nullptr, true});
      continue;
    }
    Judged j{raw, named_grammars(*raw), !path_dependent(*raw), false};
    pending.insert(pending.end(), j.named.begin(), j.named.end());
    judged.emplace(std::move(s), std::move(j));
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [s, j] : judged) {
      if (!j.shareable) continue;
      for (const std::string& n : j.named) {
        if (!judged.at(n).shareable) {
          j.shareable = false;
          changed = true;
          break;
        }
      }
    }
  }
  for (auto& [s, j] : judged) {
    if (j.known) continue;
    std::unique_ptr<GrammarRules> rules;
    if (j.shareable) rules = std::make_unique<GrammarRules>(GrammarRules{std::move(j.raw), {}, true});
    shared_.emplace(s, std::move(rules));
  }
  it = shared_.find(std::string(scope));
  return it != shared_.end() ? it->second.get() : nullptr;
}

RuleId Registry::deferred_link(const std::string& scope) {
  auto [it, added] = link_by_scope_.emplace(scope, NO_RULE);
  if (added) {
    Rule& rule = rules_.add_rule();
    rule.kind = RuleKind::Deferred;
    rule.shared = true;
    links_.emplace(rule.id, Link{scope});
    it->second = rule.id;
  }
  return it->second;
}

RuleId Registry::base_link() {
  if (base_link_ == NO_RULE) {
    Rule& rule = rules_.add_rule();
    rule.kind = RuleKind::Base;
    rule.shared = true;
    base_link_ = rule.id;
  }
  return base_link_;
}

}  // namespace highlight

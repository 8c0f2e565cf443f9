#include "highlight/registry.hpp"

#include <algorithm>
#include <vector>

namespace highlight {

namespace {

// Whether an include-only rule has its own repository: its names then
// resolve differently for the rules compiled inside it.
bool has_scoped_repository(const RawGrammar& raw) {
  for (const RawRule& r : raw.rules)
    if (r.repository && !(r.match && !r.match->empty()) && !r.begin) return true;
  return false;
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
  auto it = names_.find(name);
  if (it != names_.end()) return it->second.get();
  std::string key(name);
  auto entry = std::make_unique<ScopeName>();
  entry->text = key;
  entry->theme_rules = theme_.rules_for(name);
  return names_.emplace(std::move(key), std::move(entry)).first->second.get();
}

GrammarRules* Registry::shared_rules(std::string_view scope) {
  auto it = shared_.find(std::string(scope));
  if (it != shared_.end()) return it->second.get();
  // The grammars it names, and those they name, decide together (they may
  // name each other): all start shareable unless scoped repositories say
  // otherwise, and a grammar naming an unshareable one becomes unshareable
  // until nothing changes.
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
    Judged j{raw, named_grammars(*raw), !has_scoped_repository(*raw), false};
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

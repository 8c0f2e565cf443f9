#include "highlight/registry.hpp"

namespace highlight {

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

}  // namespace highlight

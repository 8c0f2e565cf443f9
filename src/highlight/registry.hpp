#pragma once
// Grammars by scope name: decoded once from their JSON when first asked for,
// compiled per root grammar, sharing one pool of compiled patterns.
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
  RegexPool& pool() { return pool_; }
  const Theme& theme() const { return theme_; }

  // Tokenizing changes compiled state (lazy compilation, scanner caches), so
  // callers hold this while they tokenize.
  std::mutex& mutex() { return mutex_; }

 private:
  GrammarSource source_;
  Theme theme_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<ScopeName>, StringHash, std::equal_to<>> names_;
  // Declared before the grammars: their scanners borrow pooled patterns.
  RegexPool pool_;
  std::unordered_map<std::string, std::shared_ptr<const RawGrammar>> raw_;  // null: missing
  std::unordered_map<std::string, bool> exists_;
  std::unordered_map<std::string, std::unique_ptr<Grammar>> grammars_;  // null: missing
};

}  // namespace highlight

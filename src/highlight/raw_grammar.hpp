#pragma once
// A TextMate grammar as decoded from JSON, before any rule is compiled.
// Fields keep the distinctions the rule compiler makes: a key that is absent
// differs from one that is empty.
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace highlight {

struct RawRule;

using RawRepository = std::unordered_map<std::string, const RawRule*>;

// Capture number -> rule; the map was present in the grammar when `present`.
struct RawCaptures {
  bool present = false;
  std::vector<std::pair<int, const RawRule*>> entries;
};

struct RawRule {
  std::optional<std::string> name;
  std::optional<std::string> content_name;
  std::optional<std::string> match;
  std::optional<std::string> begin;
  std::optional<std::string> end;
  std::optional<std::string> while_;
  std::optional<std::string> include;
  bool apply_end_pattern_last = false;
  bool has_patterns = false;
  std::vector<const RawRule*> patterns;
  RawCaptures captures, begin_captures, end_captures, while_captures;
  const RawRepository* repository = nullptr;
};

struct RawGrammar {
  std::string scope_name;
  // The grammar's top-level patterns under its scope name, as "$self" names them.
  RawRule self;
  const RawRepository* repository = nullptr;  // never null after decoding
  std::vector<std::pair<std::string, const RawRule*>> injections;  // in file order
  std::optional<std::string> injection_selector;

  // Storage for everything above.
  std::deque<RawRule> rules;
  std::deque<RawRepository> repositories;
};

// Node pointers point into the grammar itself, so it stays where it was built.
std::expected<std::shared_ptr<const RawGrammar>, std::string> decode_grammar(std::string_view json);

}  // namespace highlight

#pragma once
// A TextMate grammar as decoded from JSON, before any rule is compiled.
// Fields keep the distinctions the rule compiler makes: a key that is absent
// differs from one that is empty. Texts live in the grammar's own arena, so
// compiled rules borrow them for as long as the grammar is kept.
#include <cstdint>
#include <deque>
#include "highlight/result.hpp"
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace highlight {

struct RawRule;

using RawRepository = std::unordered_map<std::string_view, const RawRule*>;

// Capture number -> rule; the map was present in the grammar when `present`.
struct RawCaptures {
  bool present = false;
  std::vector<std::pair<int, const RawRule*>> entries;
};

// The four capture maps of a rule; most rules have none, so they sit apart.
struct RawCaptureSet {
  RawCaptures captures, begin, end, while_;
};

struct RawRule {
  std::optional<std::string_view> name;
  std::optional<std::string_view> content_name;
  std::optional<std::string_view> match;
  std::optional<std::string_view> begin;
  std::optional<std::string_view> end;
  std::optional<std::string_view> while_;
  std::optional<std::string_view> include;
  bool apply_end_pattern_last = false;
  bool has_patterns = false;
  std::vector<const RawRule*> patterns;
  const RawCaptureSet* capture_set = nullptr;
  const RawRepository* repository = nullptr;
  std::uint32_t index = 0;  // position in RawGrammar::rules; $self is rules.size()

  const RawCaptures& captures() const { return capture_set ? capture_set->captures : none(); }
  const RawCaptures& begin_captures() const { return capture_set ? capture_set->begin : none(); }
  const RawCaptures& end_captures() const { return capture_set ? capture_set->end : none(); }
  const RawCaptures& while_captures() const { return capture_set ? capture_set->while_ : none(); }

 private:
  static const RawCaptures& none() {
    static const RawCaptures empty;
    return empty;
  }
};

// Text storage in large blocks: one allocation for many short strings.
class TextArena {
 public:
  std::string_view add(std::string_view text);

 private:
  static constexpr std::size_t BLOCK = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = BLOCK;  // in the last block
};

struct RawGrammar {
  std::string scope_name;
  // The grammar's top-level patterns under its scope name, as "$self" names them.
  RawRule self;
  const RawRepository* repository = nullptr;  // never null after decoding
  std::vector<std::pair<std::string_view, const RawRule*>> injections;  // in file order
  std::optional<std::string_view> injection_selector;

  // Storage for everything above.
  std::deque<RawRule> rules;
  std::deque<RawRepository> repositories;
  std::deque<RawCaptureSet> capture_sets;
  TextArena texts;
};

// Node pointers point into the grammar itself, so it stays where it was built.
Result<std::shared_ptr<const RawGrammar>> decode_grammar(std::string_view json);

}  // namespace highlight

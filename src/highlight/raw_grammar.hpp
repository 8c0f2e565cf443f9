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

// A text of the grammar, or none. Two thirds the size of an optional view:
// a rule has seven, and large grammars have thousands of rules.
class RawText {
 public:
  RawText() = default;
  RawText(std::optional<std::string_view> text)  // implicit: it stands in for the optional
      : data_(text ? text->data() : nullptr), size_(text ? static_cast<std::uint32_t>(text->size()) : 0),
        present_(text.has_value()) {}
  explicit operator bool() const { return present_; }
  std::string_view operator*() const { return std::string_view(data_, size_); }
  struct Arrow {
    std::string_view view;
    const std::string_view* operator->() const { return &view; }
  };
  Arrow operator->() const { return Arrow{**this}; }
  operator std::optional<std::string_view>() const {
    return present_ ? std::optional<std::string_view>(**this) : std::nullopt;
  }

 private:
  const char* data_ = nullptr;
  std::uint32_t size_ = 0;
  bool present_ = false;
};

// One numbered capture: its scopes, and the capture as a rule when it has
// patterns (most have only a name, and take no rule).
struct RawCapture {
  int index = 0;
  RawText name;
  RawText content_name;
  const RawRule* rule = nullptr;
};

// The captures of a rule; the map was present in the grammar when `present`.
struct RawCaptures {
  bool present = false;
  std::vector<RawCapture> entries;
};

// The four capture maps of a rule; most rules have none, so they sit apart.
struct RawCaptureSet {
  RawCaptures captures, begin, end, while_;
};

struct RawRule {
  RawText name;
  RawText content_name;
  RawText match;
  RawText begin;
  RawText end;
  RawText while_;
  RawText include;
  std::vector<const RawRule*> patterns;
  const RawCaptureSet* capture_set = nullptr;
  const RawRepository* repository = nullptr;
  std::uint32_t index = 0;  // position in RawGrammar::rules; $self is rules.size()
  bool apply_end_pattern_last = false;
  bool has_patterns = false;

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
  // Small blocks: the last block of each grammar is mostly unused.
  static constexpr std::size_t BLOCK = 4 * 1024;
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

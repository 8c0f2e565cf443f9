#pragma once
// Compiled grammar rules and their pattern lists. A rule's scanner (all
// patterns it searches for, in one Oniguruma set) is built on first use.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/regex.hpp"

namespace highlight {

using RuleId = std::int32_t;
inline constexpr RuleId NO_RULE = 0;
inline constexpr RuleId END_RULE_ID = -1;
inline constexpr RuleId WHILE_RULE_ID = -2;

// A scope name that may refer to captures: $1, ${1:/downcase}, ${1:/upcase}.
// It borrows its text from the decoded grammar, which outlives the rules.
class NameTemplate {
 public:
  NameTemplate() = default;
  explicit NameTemplate(std::optional<std::string_view> text);
  bool empty() const { return size_ == 0; }
  // nullopt when the rule has no name; a name with captures is built in `buffer`.
  std::optional<std::string_view> resolve(std::string_view line, std::span<const Capture> captures,
                                          std::string& buffer) const;
  std::optional<std::string_view> plain() const {
    if (empty()) return std::nullopt;
    return std::string_view(text_, size_);
  }
  bool uses_captures() const { return capturing_; }

 private:
  // A pointer and a 32-bit length rather than an optional view: every rule
  // and capture has two names, and scope names are short. Empty means none.
  const char* text_ = nullptr;
  std::uint32_t size_ = 0;
  bool capturing_ = false;
};

// One pattern's source (borrowed from the decoded grammar unless \z had to
// be rewritten), with what the scanners need to know about its anchors.
class RegExpSource {
 public:
  RegExpSource() = default;
  RegExpSource(std::optional<std::string_view> source, RuleId rule_id);
  RegExpSource(const RegExpSource& other);
  RegExpSource& operator=(const RegExpSource&) = delete;
  RegExpSource(RegExpSource&&) = default;
  RegExpSource& operator=(RegExpSource&&) = default;

  std::string_view source() const { return source_; }
  RuleId rule_id() const { return rule_id_; }
  bool has_back_references() const { return has_back_references_; }
  // Whether anything reads the pattern's capture groups beyond the whole match.
  bool needs_groups() const { return needs_groups_; }
  void set_needs_groups(bool needed) { needs_groups_ = needed; }

  // The source with each \N replaced by the escaped text of capture N.
  std::string resolve_back_references(std::string_view line, std::span<const Capture> captures) const;
  void set_source(std::string source);

 private:
  std::string_view source_;
  // The text when it is not the grammar's, which few sources need; on the
  // heap, so source_ stays valid when the source moves.
  std::unique_ptr<std::string> own_;
  RuleId rule_id_ = NO_RULE;
  bool has_back_references_ = false;
  bool needs_groups_ = true;
};

struct CompiledScanner {
  std::shared_ptr<Scanner> scanner;
  std::vector<RuleId> rules;  // per pattern of the scanner
};

// The patterns one rule searches for. Items are borrowed from the rules they
// came from, except an end/while pattern with back-references, which is a
// copy whose source changes with each begin match.
class RegExpSourceList {
 public:
  void push(const RegExpSource* source);
  void unshift(const RegExpSource* source);
  // Adds an own copy of `source` (first or last), whose source set_source may change.
  void add_own(const RegExpSource& source, bool at_end);
  // Changes the own copy's source, dropping compiled scanners when it differs.
  void set_own_source(const std::string& source);

  // The scanner, compiled on first use; nullptr with `error` set when a
  // pattern does not compile.
  CompiledScanner* compile(RegexPool& pool, std::string* error);
  // The compiled scanner, for a caller that keeps it beyond the list.
  std::unique_ptr<CompiledScanner> take_compiled() { return std::move(compiled_); }

 private:
  std::vector<const RegExpSource*> items_;
  std::unique_ptr<RegExpSource> own_;
  std::unique_ptr<CompiledScanner> compiled_;
};

// What a match does with one of its groups: the scopes it gives the captured
// text, and the rule that tokenizes that text again, if any. Kept apart from
// the rules: a grammar has many.
struct CaptureRule {
  NameTemplate name;
  NameTemplate content_name;
  RuleId retokenize = NO_RULE;
};
using CaptureId = std::int32_t;  // 1 + index into the rule table's captures; 0 = none

// Links, resolved when a scanner is built: Deferred, an include of a whole
// grammar, decoded when first reached (the registry keeps its scope, as few
// rules are links); Base, "$base" in a rule every root shares, which each root
// resolves to its own root rule.
enum class RuleKind : std::uint8_t { Match, IncludeOnly, BeginEnd, BeginWhile, Deferred, Base };

// BeginEnd: the end pattern; BeginWhile: the while pattern. Apart from the
// rule, as most rules have none.
struct EndPattern {
  RegExpSource source;
  std::vector<CaptureId> captures;  // index = group
  // BeginEnd whose end has back-references: the rule's list, kept to compile
  // again as the end source changes with each begin match.
  std::unique_ptr<RegExpSourceList> list;
  std::unique_ptr<RegExpSourceList> while_list;
};

struct Rule {
  RuleKind kind = RuleKind::IncludeOnly;
  bool apply_end_pattern_last : 1 = false;
  bool has_missing_patterns : 1 = false;
  bool shared : 1 = false;    // compiled once for every root
  bool per_root : 1 = false;  // shared, with a pattern list that depends on the root
  RuleId id = NO_RULE;
  NameTemplate name;
  NameTemplate content_name;

  // Match: `begin` holds the match pattern.
  RegExpSource begin;
  std::unique_ptr<EndPattern> end;  // BeginEnd, BeginWhile
  // Match: captures; BeginEnd/BeginWhile: begin captures. Index = group.
  std::vector<CaptureId> captures;

  // IncludeOnly, BeginEnd, BeginWhile
  std::vector<RuleId> patterns;

  // The scanner of a list that never changes (unless per_root), owned by the
  // rule table and shared with other rules that search the same list.
  CompiledScanner* compiled = nullptr;
};

}  // namespace highlight

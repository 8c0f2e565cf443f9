#pragma once
// The scopes in force at a point of a line, innermost last, each carrying the
// style the theme gives it on top of its parents.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/theme.hpp"

namespace highlight {

// A scope name as the registry keeps it: one copy per distinct name, with the
// theme rules that may style it.
struct ScopeName {
  std::string text;
  std::vector<const Theme::TrieRule*> theme_rules;
};

class ScopeStack;
using ScopeStackPtr = std::shared_ptr<const ScopeStack>;

class ScopeInterner {
 public:
  virtual ~ScopeInterner() = default;
  virtual const ScopeName* intern(std::string_view name) = 0;
};

class ScopeStack final : public ScopePath {
 public:
  ScopeStack(ScopeStackPtr parent, const ScopeName* name, TokenStyle style)
      : parent_(std::move(parent)), name_(name), style_(style) {}
  ~ScopeStack() override;
  ScopeStack(const ScopeStack&) = delete;
  ScopeStack& operator=(const ScopeStack&) = delete;

  // The root scope of a grammar, styled by the theme over its defaults.
  static ScopeStackPtr root(const ScopeName* name, TokenStyle defaults, bool look_up);

  // Pushes each space-separated part of `names` (a tab or other blank is part of a name).
  static ScopeStackPtr push(const ScopeStackPtr& base, std::optional<std::string_view> names,
                            ScopeInterner& interner);

  std::string_view scope_name() const override { return name_->text; }
  const ScopePath* parent_path() const override { return parent_.get(); }
  const ScopeStackPtr& parent() const { return parent_; }
  const ScopeName* name() const { return name_; }
  TokenStyle style() const { return style_; }

  // Scope names, outermost first.
  std::vector<std::string_view> names() const;

  static bool equal(const ScopeStack* a, const ScopeStack* b);

 private:
  // Mutable only so the destructor can unlink a long chain without recursing.
  mutable ScopeStackPtr parent_;
  const ScopeName* name_;
  TokenStyle style_;
};

// Stacks lately made by pushing a name onto a base. The lines of a file push
// the same rule names onto the same scopes over and over; a hit shares the
// stack made before instead of making and styling it again. Keyed by where
// the names' text lies, so only for text that stays put while the cache
// lives (a rule's own name, not one built from captures). An entry's stack
// holds its base, so the base's address cannot be reused while it stands.
class ScopePushCache {
 public:
  ScopeStackPtr push(const ScopeStackPtr& base, std::string_view stable_names, ScopeInterner& interner);

 private:
  struct Entry {
    const ScopeStack* base = nullptr;
    const char* names = nullptr;
    std::size_t size = 0;
    ScopeStackPtr top;
  };
  std::array<Entry, 512> entries_{};
};

}  // namespace highlight

/*
 * Builds immutable scope chains in which a child holds its parent, so stacks share their outer
 * part. Pushing resolves a name through the interner and merges the best matching theme rule over
 * the parent's style, fixing a scope's style when it is made.
 */
#include "highlight/scope_stack.hpp"

#include <algorithm>
#include <cstdint>

namespace highlight {

// The walk stops at an ancestor that is still held elsewhere, whose own parents must stay.
ScopeStack::~ScopeStack() {
  // Deeply nested scopes would otherwise be released by one recursive call per level.
  ScopeStackPtr p = std::move(parent_);
  while (p && p.use_count() == 1) p = std::move(p->parent_);
}

ScopeStackPtr ScopeStack::root(const ScopeName* name, TokenStyle defaults, bool look_up) {
  TokenStyle style = defaults;
  if (look_up) style = Theme::merge(defaults, Theme::pick(name->theme_rules, nullptr));
  return std::make_shared<const ScopeStack>(nullptr, name, style);
}

ScopeStackPtr ScopeStack::push(const ScopeStackPtr& base, std::optional<std::string_view> names,
                               ScopeInterner& interner) {
  if (!names) return base;
  ScopeStackPtr top = base;
  std::string_view rest = *names;
  while (true) {
    std::size_t space = rest.find(' ');
    const ScopeName* name = interner.intern(rest.substr(0, space));
    // Parent selectors are tested against top, so in "a b" the part b already sees a as its
    // parent.
    TokenStyle style = Theme::merge(top->style_, Theme::pick(name->theme_rules, top.get()));
    top = std::make_shared<const ScopeStack>(top, name, style);
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return top;
}

ScopeStackPtr ScopePushCache::push(const ScopeStackPtr& base, std::string_view stable_names,
                                   ScopeInterner& interner) {
  auto key = reinterpret_cast<std::uintptr_t>(base.get()) ^ reinterpret_cast<std::uintptr_t>(stable_names.data()) >> 3;
  Entry& e = entries_[(key ^ key >> 9 ^ key >> 18) % entries_.size()];
  // The interner is not part of the key, so one cache must serve one interner; a colliding entry
  // is simply replaced.
  if (e.base == base.get() && e.names == stable_names.data() && e.size == stable_names.size()) return e.top;
  ScopeStackPtr top = ScopeStack::push(base, stable_names, interner);
  e = Entry{base.get(), stable_names.data(), stable_names.size(), top};
  return top;
}

std::vector<std::string_view> ScopeStack::names() const {
  std::vector<std::string_view> out;
  for (const ScopeStack* s = this; s; s = s->parent_.get()) out.push_back(s->name_->text);
  std::reverse(out.begin(), out.end());
  return out;
}

bool ScopeStack::equal(const ScopeStack* a, const ScopeStack* b) {
  while (true) {
    if (a == b) return true;
    if (!a || !b) return false;
    // Comparing name pointers is enough because the interner keeps one copy per name.
    if (a->name_ != b->name_ || !(a->style_ == b->style_)) return false;
    a = a->parent_.get();
    b = b->parent_.get();
  }
}

}  // namespace highlight

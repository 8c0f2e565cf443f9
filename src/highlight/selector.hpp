#pragma once
// Scope selectors of grammar injections ("L:text.html - comment, source.js"):
// comma-separated alternatives, each with an optional L:/R: priority.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace highlight {

class SelectorNode;

struct SelectorMatcher {
  std::shared_ptr<const SelectorNode> node;
  int priority = 0;  // -1 for L: (wins ties), 1 for R:, 0 otherwise
  // Scopes outermost first.
  bool matches(const std::vector<std::string_view>& scopes) const;
};

std::vector<SelectorMatcher> parse_selector(std::string_view selector);

}  // namespace highlight

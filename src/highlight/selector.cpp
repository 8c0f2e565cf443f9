/*
 * Parses a scope selector into trees and tests them against a list of scopes. Tokens cuts the
 * text, Parser reads it by recursive descent with one token of lookahead, and the result is one
 * matcher per top-level comma part, holding its priority and a shared immutable tree. Bad input
 * raises no error: unknown characters are skipped, and parsing ends at a token that fits nowhere.
 */
#include "highlight/selector.hpp"

#include <optional>

namespace highlight {

using Scopes = std::vector<std::string_view>;

class SelectorNode {
 public:
  enum class Kind { Path, Not, All, Any };
  Kind kind = Kind::All;
  std::vector<std::string> path;                              // Path: scope prefixes in order
  std::vector<std::shared_ptr<const SelectorNode>> children;  // Not (0 or 1), All, Any

  bool matches(const Scopes& scopes) const {
    switch (kind) {
      case Kind::Path:
        return path_matches(scopes);
      case Kind::Not:
        // A minus with no operand after it matches nothing, whereas an All node with no children
        // matches everything.
        return !children.empty() && !children[0]->matches(scopes);
      case Kind::All:
        for (const auto& c : children)
          if (!c->matches(scopes)) return false;
        return true;
      case Kind::Any:
        for (const auto& c : children)
          if (c->matches(scopes)) return true;
        return false;
    }
    return false;
  }

 private:
  static bool name_matches(std::string_view scope, std::string_view prefix) {
    if (scope.empty()) return false;
    if (scope == prefix) return true;
    // The prefix must end at a dot: "text.html" matches "text.html.basic" but not "text.htmlx".
    return scope.size() > prefix.size() && scope.starts_with(prefix) && scope[prefix.size()] == '.';
  }

  // Each prefix must match a scope, in order, scopes may be skipped between them.
  bool path_matches(const Scopes& scopes) const {
    if (scopes.size() < path.size()) return false;
    std::size_t from = 0;
    // Taking the earliest match leaves the most scopes for the remaining prefixes, so no
    // backtracking is needed. Path "a b" on scopes a.x, c, b.y takes index 0, then searches from 1
    // and finds index 2.
    for (const std::string& prefix : path) {
      bool found = false;
      for (std::size_t i = from; i < scopes.size(); ++i) {
        if (name_matches(scopes[i], prefix)) {
          from = i + 1;
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    return true;
  }
};

bool SelectorMatcher::matches(const Scopes& scopes) const { return node && node->matches(scopes); }

namespace {

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Tokens: "L:"/"R:", names of [\w.:][\w.:-]*, and the single characters , | - ( ).
// Anything else between them is skipped.
class Tokens {
 public:
  explicit Tokens(std::string_view s) : s_(s) {}
  std::optional<std::string> next() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      // Tested before names, because a colon is a name character and "L:text" would otherwise
      // become one name.
      if ((c == 'L' || c == 'R') && pos_ + 1 < s_.size() && s_[pos_ + 1] == ':') {
        pos_ += 2;
        return std::string(1, c) + ":";
      }
      // A minus continues a name but cannot start one: "a-b" is one token, "a -b" is three.
      if (is_word(c) || c == '.' || c == ':') {
        std::size_t start = pos_++;
        while (pos_ < s_.size() && (is_word(s_[pos_]) || s_[pos_] == '.' || s_[pos_] == ':' || s_[pos_] == '-')) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
      }
      ++pos_;
      if (c == ',' || c == '|' || c == '-' || c == '(' || c == ')') return std::string(1, c);
    }
    return std::nullopt;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

bool is_identifier(const std::optional<std::string>& token) {
  if (!token) return false;
  for (char c : *token)
    if (is_word(c) || c == '.' || c == ':') return true;
  return false;
}

using NodePtr = std::shared_ptr<const SelectorNode>;

class Parser {
 public:
  explicit Parser(std::string_view s) : tokens_(s) { token_ = tokens_.next(); }

  std::vector<SelectorMatcher> parse() {
    std::vector<SelectorMatcher> result;
    while (token_) {
      int priority = 0;
      if (token_->size() == 2 && (*token_)[1] == ':') {
        priority = (*token_)[0] == 'R' ? 1 : -1;
        token_ = tokens_.next();
      }
      result.push_back({conjunction(), priority});
      // Whatever follows a token other than a comma is dropped, and the matchers read so far are
      // returned.
      if (token_ != ",") break;
      token_ = tokens_.next();
    }
    return result;
  }

 private:
  // Returns null without consuming a token when the current one starts no operand, which is how
  // conjunction finds its end. A minus binds to one operand, but adjacent names form one path, so
  // in "a - b c" the whole path "b c" is negated.
  NodePtr operand() {
    if (token_ == "-") {
      token_ = tokens_.next();
      auto node = std::make_shared<SelectorNode>();
      node->kind = SelectorNode::Kind::Not;
      if (NodePtr inner = operand()) node->children.push_back(inner);
      return node;
    }
    if (token_ == "(") {
      token_ = tokens_.next();
      NodePtr inner = inner_expression();
      // A missing closing parenthesis is accepted.
      if (token_ == ")") token_ = tokens_.next();
      return inner;
    }
    if (is_identifier(token_)) {
      auto node = std::make_shared<SelectorNode>();
      node->kind = SelectorNode::Kind::Path;
      do {
        node->path.push_back(*token_);
        token_ = tokens_.next();
      } while (is_identifier(token_));
      return node;
    }
    return nullptr;
  }

  NodePtr conjunction() {
    auto node = std::make_shared<SelectorNode>();
    node->kind = SelectorNode::Kind::All;
    for (NodePtr m = operand(); m; m = operand()) node->children.push_back(m);
    return node;
  }

  NodePtr inner_expression() {
    auto node = std::make_shared<SelectorNode>();
    node->kind = SelectorNode::Kind::Any;
    node->children.push_back(conjunction());
    // A run of separators counts as one, since an empty conjunction between them would match
    // everything.
    while (token_ == "|" || token_ == ",") {
      do token_ = tokens_.next();
      while (token_ == "|" || token_ == ",");
      node->children.push_back(conjunction());
    }
    return node;
  }

  Tokens tokens_;
  std::optional<std::string> token_;
};

}  // namespace

std::vector<SelectorMatcher> parse_selector(std::string_view selector) { return Parser(selector).parse(); }

}  // namespace highlight

#pragma once
// Helpers for the engine tests: tiny grammars given as JSON text by scope,
// tokenized line by line into "text=scopes" strings that read like the
// expected result.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/registry.hpp"
#include "highlight/tokenizer.hpp"

namespace engine_test {

using Grammars = std::map<std::string, std::string, std::less<>>;

inline highlight::GrammarSource source_of(const Grammars& grammars) {
  return highlight::GrammarSource{[grammars](std::string_view scope) -> std::optional<std::string> {
                                    auto it = grammars.find(scope);
                                    if (it == grammars.end()) return std::nullopt;
                                    return it->second;
                                  },
                                  {}};
}

// One token as "text=scope scope ..." without the root scope, or "text" when
// only the root applies. The line feed is left out.
inline std::string describe(std::string_view line, const highlight::Token& t) {
  std::string text(line.substr(t.start, t.end - t.start));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty()) return text;
  std::vector<std::string_view> names = t.scopes->names();
  std::string out = text;
  for (std::size_t i = 1; i < names.size(); ++i) {
    out += i == 1 ? "=" : " ";
    out += names[i];
  }
  return out;
}

struct Tokenizer {
  explicit Tokenizer(const Grammars& grammars, highlight::Theme theme = highlight::Theme::empty())
      : registry(source_of(grammars), std::move(theme)) {}

  // Each line's tokens, or {"ERROR"} for a line that failed (its state is kept).
  std::vector<std::vector<std::string>> lines(std::string_view root, const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    highlight::Grammar* g = registry.grammar(root);
    if (!g) return out;
    highlight::StateFrame::Ptr state;
    for (const std::string& line : lines) {
      std::string text = line + "\n";
      auto r = highlight::tokenize_line(*g, state, text);
      std::vector<std::string>& tokens = out.emplace_back();
      if (!r) {
        tokens.push_back("ERROR");
        continue;
      }
      for (const highlight::Token& t : r->tokens) {
        std::string d = describe(text, t);
        if (!d.empty()) tokens.push_back(d);
      }
      state = r->state;
    }
    return out;
  }

  std::vector<std::string> line(std::string_view root, const std::string& line) { return lines(root, {line}).at(0); }

  highlight::Registry registry;
};

}  // namespace engine_test

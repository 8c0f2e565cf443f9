/*
 * Checks the grammars and theme built into the highlighter by fetching each as text and parsing it
 * as JSON. Lookups are tried from the grammar set, from a list of scopes reached through includes,
 * and from the scope index itself, then with scopes that must find nothing.
 */
#include "highlight/builtin_data.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "highlight/grammar_set.hpp"

namespace {

using highlight::builtin_grammar_json;
using highlight::builtin_grammar_scopes;

// Bad JSON gives a discarded value, not an exception. is_object() is false for it, so callers
// assert that before reading keys, since value() throws on a non-object.
nlohmann::json parsed(const std::optional<std::string>& text) {
  return nlohmann::json::parse(text.value_or(""), nullptr, /*allow_exceptions=*/false);
}

TEST(BuiltinData, EveryScopeOfTheSetDecodesToItsGrammar) {
  for (const auto& entry : highlight::grammar_set()) {
    // An entry without a scope has no key to look up.
    if (entry.scope.empty()) continue;
    SCOPED_TRACE(std::string(entry.name));
    nlohmann::json grammar = parsed(builtin_grammar_json(entry.scope));
    ASSERT_TRUE(grammar.is_object());
    // Catches a lookup that lands on another scope's grammar.
    EXPECT_EQ(grammar.value("scopeName", ""), entry.scope);
    EXPECT_TRUE(grammar.contains("patterns"));
  }
}

TEST(BuiltinData, IncludedScopesAreEmbeddedToo) {
  // Reached only through includes: Markdown's fenced code, PHP's SQL, HTML's JS, Groovy's JavaDoc.
  for (std::string_view scope : {"text.html.derivative", "source.css.less", "source.sql", "source.js",
                                 "text.html.javadoc", "source.dockerfile", "source.ts"}) {
    nlohmann::json grammar = parsed(builtin_grammar_json(scope));
    ASSERT_TRUE(grammar.is_object()) << scope;
    EXPECT_EQ(grammar.value("scopeName", ""), scope);
  }
}

TEST(BuiltinData, ScopeIndexIsSortedAndComplete) {
  std::vector<std::string_view> scopes = builtin_grammar_scopes();
  EXPECT_TRUE(std::is_sorted(scopes.begin(), scopes.end()));
  // Equal scopes sit side by side once sorted, so finding no equal neighbours means no duplicates.
  EXPECT_EQ(std::adjacent_find(scopes.begin(), scopes.end()), scopes.end());
  for (std::string_view scope : scopes) EXPECT_TRUE(builtin_grammar_json(scope).has_value()) << scope;
}

// "~" sorts after all ASCII letters, so a bound search for it can run off the index's end.
TEST(BuiltinData, UnknownScopesAreAbsent) {
  // Neighbours of real keys, so a sloppy prefix or bound search shows up.
  for (std::string_view scope : {"", "source", "source.cp", "source.cppx", "source.zzz", "text.html.php.x", "~"}) {
    EXPECT_FALSE(builtin_grammar_json(scope).has_value()) << scope;
  }
}

TEST(BuiltinData, ThemeIsBase16OceanDark) {
  nlohmann::json theme = parsed(highlight::builtin_theme_json());
  ASSERT_TRUE(theme.is_object());
  EXPECT_EQ(theme.value("name", ""), "base16-ocean.dark");
  // The order matters: operator[] on a non-const object would insert a missing key, and
  // settings[0] below needs a non-empty array.
  ASSERT_TRUE(theme.contains("settings") && theme["settings"].is_array() && !theme["settings"].empty());
  // The global colours come first, without a scope.
  const nlohmann::json& global = theme["settings"][0];
  EXPECT_FALSE(global.contains("scope"));
  EXPECT_EQ(global["settings"].value("foreground", ""), "#c0c5ce");
  EXPECT_EQ(global["settings"].value("background", ""), "#2b303b");
}

}  // namespace

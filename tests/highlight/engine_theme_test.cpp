// Theme resolution: which rule styles a scope, given the scopes around it.
// Expected colours are those the reference tokenizer gives the same theme.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine_support.hpp"
#include "highlight/scope_stack.hpp"
#include "highlight/theme.hpp"

namespace {

using highlight::Registry;
using highlight::ScopeStack;
using highlight::Theme;
using highlight::TokenStyle;

const char* const THEME = R"j({"settings": [
  {"settings": {"foreground": "#111111", "background": "#222222"}},
  {"scope": "keyword", "settings": {"foreground": "#aa0000"}},
  {"scope": "keyword.control", "settings": {"foreground": "#bb0000"}},
  {"scope": "meta.block keyword", "settings": {"foreground": "#cc0000"}},
  {"scope": "source keyword.control", "settings": {"foreground": "#dd0000"}},
  {"scope": ",markup.bold, markup.strong ,", "settings": {"foreground": "#00aa00", "fontStyle": "bold"}},
  {"scope": "markup.plain", "settings": {"fontStyle": ""}},
  {"scope": "markup.italic", "settings": {"fontStyle": "italic underline"}},
  {"scope": "invalid", "settings": {"foreground": "#0000aa", "background": "#0000bb"}},
  {"scope": "string > constant", "settings": {"foreground": "#00cc00"}},
  {"scope": "string  constant.other", "settings": {"foreground": "#00dd00"}},
  {"scope": ["entity.name", "entity.other"], "settings": {"foreground": "#ABCDEF"}}
]})j";

std::string hex(highlight::Rgba c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

// "fg bg flags" of the innermost scope, flags as i/b/u letters.
std::string style(Registry& registry, const std::string& root, const std::string& names) {
  auto stack = ScopeStack::root(registry.intern(root), registry.theme().defaults(), true);
  stack = ScopeStack::push(stack, names, registry);
  TokenStyle s = stack->style();
  std::string flags;
  if (s.font_style & highlight::TM_ITALIC) flags += 'i';
  if (s.font_style & highlight::TM_BOLD) flags += 'b';
  if (s.font_style & highlight::TM_UNDERLINE) flags += 'u';
  const Theme& theme = registry.theme();
  return hex(theme.color(s.foreground)) + " " + hex(theme.color(s.background)) + (flags.empty() ? "" : " " + flags);
}

TEST(EngineTheme, ResolvesLikeTheReference) {
  auto theme = Theme::from_json(THEME);
  ASSERT_TRUE(theme.has_value());
  Registry registry({}, std::move(*theme));
  struct Case {
    const char* scopes;  // pushed on the root scope "source.x", space-separated
    const char* expected;
  };
  const Case cases[] = {
      // A parent selector on the deeper scope beats the plain rule; "source"
      // matches "source.x" as a prefix.
      {"keyword.control", "#dd0000 #222222"},
      {"meta.block keyword.control", "#dd0000 #222222"},
      // The deeper scope match wins first; then the parent selector.
      {"meta.block keyword.other", "#cc0000 #222222"},
      {"keyword.operator", "#aa0000 #222222"},
      // Commas split selectors, stray leading and trailing ones ignored.
      {"markup.strong markup.other", "#00aa00 #222222 b"},
      // An empty fontStyle clears what the parent set; colours are inherited.
      {"markup.bold markup.plain", "#00aa00 #222222"},
      {"markup.bold markup.italic", "#00aa00 #222222 iu"},
      {"invalid.illegal meta.inside", "#0000aa #0000bb"},
      // ">" asks for the direct parent.
      {"string constant.numeric", "#00cc00 #222222"},
      {"string meta.x constant.numeric", "#111111 #222222"},
      // Selectors split on single spaces: a double space leaves an empty part
      // that matches nothing.
      {"string meta.x constant.other", "#111111 #222222"},
      {"entity.other.attribute", "#abcdef #222222"},
      {"unknown.scope", "#111111 #222222"},
  };
  for (const Case& c : cases) EXPECT_EQ(style(registry, "source.x", c.scopes), c.expected) << c.scopes;
}

TEST(EngineTheme, DefaultsWithoutGlobalSettings) {
  auto theme = Theme::from_json(R"j({"settings": [{"scope": "comment", "settings": {"foreground": "#65737e"}}]})j");
  ASSERT_TRUE(theme.has_value());
  EXPECT_FALSE(theme->has_global_foreground());
  EXPECT_FALSE(theme->has_global_background());
  Registry registry({}, std::move(*theme));
  EXPECT_EQ(style(registry, "source.x", "comment.line"), "#65737e #ffffff");
  EXPECT_EQ(style(registry, "source.x", "other"), "#000000 #ffffff");
}

TEST(EngineTheme, RejectsTextThatIsNotJson) { EXPECT_FALSE(Theme::from_json("{settings").has_value()); }

}  // namespace

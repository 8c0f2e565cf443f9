/*
 * Pins the table of grammars and the lookup that turns a lower-cased extension into an index into
 * it. The first three tests read names, extension lists and scopes straight from grammar_set(),
 * while the lookup tests go through find_grammar_index, mostly by way of a helper that turns the
 * index back into a name. Order ties the two halves together: when several grammars list an
 * extension, the last one wins, so moving an entry can change what a lookup returns. An extension
 * that no grammar lists is tried as an exact grammar name and then falls back to "Plain Text".
 */
#include "highlight/grammar_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <string_view>

namespace {

using highlight::find_grammar_index;
using highlight::grammar_set;

// Folds a copy and leaves every byte outside A-Z as it is, so multi-byte UTF-8 text passes through
// unchanged and the result doesn't depend on the locale. "Vagrantfile" becomes "vagrantfile".
std::string fold_ascii(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  return out;
}

// The index is used without a check, so the lookup has to return a valid one even when nothing
// matches. The view must stay valid after the return, so the name it refers to has to live in
// lasting storage.
std::string_view chosen(std::string_view lowered_extension) {
  return grammar_set()[find_grammar_index(lowered_extension)].name;
}

TEST(GrammarSet, NamesInSetOrder) {
  // Set order decides between shared extensions, so it is pinned name by name.
  const std::vector<std::string_view> names = {
      "Plain Text", "ASP", "HTML (ASP)", "ActionScript", "AppleScript", "Batch File", "NAnt Build File", "C#",
      "C++", "C", "CSS", "Clojure", "D", "Diff", "Erlang", "HTML (Erlang)", "Go", "Graphviz (DOT)", "Groovy",
      "HTML", "Haskell", "Literate Haskell", "Java Server Page (JSP)", "Java", "JavaDoc", "Java Properties",
      "JSON", "JavaScript", "Regular Expressions (Javascript)", "BibTeX", "LaTeX Log", "LaTeX", "TeX", "Lisp",
      "Lua", "Make Output", "Makefile", "Markdown", "MultiMarkdown", "MATLAB", "OCaml", "OCamllex",
      "OCamlyacc", "camlp4", "Objective-C++", "Objective-C", "PHP Source", "PHP", "Pascal", "Perl", "Python",
      "Regular Expressions (Python)", "R Console", "R", "Rd (R Documentation)", "HTML (Rails)",
      "JavaScript (Rails)", "Ruby Haml", "Ruby on Rails", "SQL (Rails)", "Regular Expression",
      "reStructuredText", "Ruby", "Cargo Build Results", "Rust", "SQL", "Scala", "Bourne Again Shell (bash)",
      "Shell-Unix-Generic", "commands-builtin-shell-bash", "HTML (Tcl)", "Tcl", "Textile", "XML", "YAML"};
  // A size mismatch stops the test here, before the loop could index past the end of the set. A
  // grammar added to the set needs its name at the same position in the list above.
  ASSERT_EQ(grammar_set().size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(grammar_set()[i].name, names[i]) << i;
}

TEST(GrammarSet, ExtensionListsKeepTheirExactForm) {
  struct Case {
    std::string_view grammar;
    std::size_t count;
    std::string_view first, last;
  };
  // Entries are compared as stored, before any folding: capitals, spaces, inner dots and leading
  // dots all belong to them. The count together with both ends catches an entry dropped from the
  // middle, though not one replaced there.
  const Case cases[] = {
      {"Plain Text", 1, "txt", "txt"},
      {"C++", 13, "cpp", "ipp"},
      {"AppleScript", 2, "applescript", "script editor"},
      {"CSS", 3, "css", "css.liquid"},
      {"JSON", 12, "json", "sublime-color-scheme"},
      {"Python", 20, "py", "wscript"},
      {"Ruby", 32, "rb", "Vagrantfile"},
      {"Bourne Again Shell (bash)", 14, "sh", ".textmate_init"},
      {"JavaDoc", 0, "", ""},
  };
  for (const Case& c : cases) {
    // The two ends come from separate calls, which works only if grammar_set() gives the same
    // sequence each time.
    auto it = std::find_if(grammar_set().begin(), grammar_set().end(),
                           [&](const auto& g) { return g.name == c.grammar; });
    // Stops before the iterator is dereferenced when a name is not in the set. This ends the whole
    // test, so later cases are not tried.
    ASSERT_NE(it, grammar_set().end()) << c.grammar;
    ASSERT_EQ(it->extensions.size(), c.count) << c.grammar;
    // An empty list has no front or back to read, so for JavaDoc the count is the whole check.
    if (c.count == 0) continue;
    EXPECT_EQ(it->extensions.front(), c.first) << c.grammar;
    EXPECT_EQ(it->extensions.back(), c.last) << c.grammar;
  }
}

TEST(GrammarSet, ScopesServingGrammars) {
  struct Case {
    std::string_view grammar, scope;
  };
  // Similar names must not swap scopes: "PHP" is the HTML-based grammar and "PHP Source" the bare
  // language.
  const Case cases[] = {
      {"Plain Text", ""},          {"C++", "source.cpp"},         {"PHP", "text.html.php"},
      {"PHP Source", "source.php"}, {"JavaDoc", "text.html.javadoc"}, {"Graphviz (DOT)", "source.dot"},
      {"Literate Haskell", "text.tex.latex.haskell"}, {"YAML", "source.yaml"},
  };
  for (const Case& c : cases) {
    auto it = std::find_if(grammar_set().begin(), grammar_set().end(),
                           [&](const auto& g) { return g.name == c.grammar; });
    ASSERT_NE(it, grammar_set().end()) << c.grammar;
    EXPECT_EQ(it->scope, c.scope) << c.grammar;
  }
}

TEST(FindGrammar, ChoosesByExtensionThenNameThenPlainText) {
  struct Case {
    std::string_view extension, grammar;
  };
  // The whole string is compared, not a suffix: "m" and "mm" part ways, "emakefile" does not reach
  // Makefile, and "js.erb" has its own entry. "go" and "GO" both need the extension list, since
  // the exact name rule would accept only "Go".
  const Case cases[] = {
      {"go", "Go"},
      {"js", "JavaScript"},
      {"h", "Objective-C"},            // last of C++, C, Objective-C++, Objective-C
      {"m", "Objective-C"},
      {"mm", "Objective-C++"},
      {"c", "C"},                      // "C" of C++ folds to "c", but C comes later
      {"cpp", "C++"},
      {"r", "R"},                      // "R" listed upper case folds
      {"s", "R"},
      {"pl", "Perl"},
      {"t", "Perl"},
      {"makefile", "Makefile"},
      {"gnumakefile", "Makefile"},
      {"sconstruct", "Python"},
      {"pyx.in", "Python"},
      {"css.erb", "CSS"},
      {"html.erb", "HTML (Rails)"},
      {"js.erb", "JavaScript (Rails)"},
      {"script editor", "AppleScript"},
      {".bashrc", "Bourne Again Shell (bash)"},
      {"config.ru", "Ruby"},
      {"dot", "Graphviz (DOT)"},
      {"yaws", "HTML (Erlang)"},
      {"sublime-syntax", "YAML"},
      {"sublime-keymap", "JSON"},
      {"emakefile", "Erlang"},
      {"txt", "Plain Text"},
      {"camlp4", "camlp4"},           // name rule
      {"commands-builtin-shell-bash", "commands-builtin-shell-bash"},
      {"javadoc", "Plain Text"},      // the name rule is exact: "JavaDoc" differs
      {"ts", "Plain Text"},
      {"toml", "Plain Text"},
      {"", "Plain Text"},
      {"GO", "Go"},                   // callers lower-case, but the rule folds anyway
  };
  // The quotes keep the empty extension visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(chosen(c.extension), c.grammar) << '"' << c.extension << '"';
}

// In the literals below, "h" and "q" are not hex digits, so they end the escape before them and no
// split is needed.
TEST(FindGrammar, FoldsOnlyAsciiLetters) {
  // Unicode case folding would turn the long s (U+017F) into "s" ("s", "sh" and
  // "sql" are listed); the set's comparison folds A-Z only.
  for (std::string_view ext : {"\xc5\xbf", "\xc5\xbfh", "\xc5\xbfql"}) EXPECT_EQ(chosen(ext), "Plain Text") << ext;
}

// Checks the lookup against the set's own data, so new entries are covered without new cases. For
// instance "h", listed by C++ at index 8, leads to Objective-C at index 45.
TEST(FindGrammar, EveryListedExtensionReachesALaterOrEqualGrammarListingIt) {
  const auto& set = grammar_set();
  for (std::size_t i = 0; i < set.size(); ++i) {
    for (std::string_view ext : set[i].extensions) {
      // Entries may hold capitals, while the lookup is meant to be given lower case.
      std::string lowered = fold_ascii(ext);
      std::size_t got = find_grammar_index(lowered);
      EXPECT_GE(got, i) << ext;
      bool lists = false;
      // The index check alone would also accept a later grammar that doesn't list the extension,
      // such as one reached by its name. Folding both sides lets an entry listed as "R" count for
      // "r".
      for (std::string_view e : set[got].extensions) lists = lists || fold_ascii(e) == lowered;
      EXPECT_TRUE(lists) << ext << " -> " << set[got].name;
    }
  }
}

}  // namespace

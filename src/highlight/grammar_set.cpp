/*
 * Holds the fixed table of grammars and picks a row of it for a file extension. A lookup enters
 * through a per-thread memo of one answer, and only on a miss runs two backward scans of the
 * table, first over the extension lists and then over the names. Callers carry the resulting row
 * number around in place of the entry, so a number means something only against this table in its
 * present order. Inserting or moving a row therefore shifts stored numbers and can change which
 * grammar serves a shared extension.
 */
#include "highlight/grammar_set.hpp"

#include <cstdint>
#include <string>

namespace highlight {

namespace {

// Only A-Z fold: the set's extensions are compared with every other
// character exact, so a non-ASCII extension never folds into a listed one.
char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Both sides are folded because the table itself holds capitals: the query "rakefile" has to match
// the listed "Rakefile".
bool equal_folding_ascii(std::string_view a, std::string_view b) {
  // Needed before the loop, which indexes b by a's length: with "pyx.in" against "pyx" it would
  // otherwise read past the end of b.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace

// The table is a function-local static, built on the first call and initialised once even under
// concurrent calls. Its names, extensions and scopes are views of string literals, so they stay
// valid for the whole run. Several rows may name one scope, as the four OCaml rows do with
// "source.ocaml", so a scope does not identify a row.
const std::vector<GrammarEntry>& grammar_set() {
  // Scopes of our own grammars live in src/highlight/grammars/; an empty
  // scope highlights as plain text.
  static const std::vector<GrammarEntry> set = {
      {"Plain Text", {"txt"}, ""},
      {"ASP", {"asa"}, "source.asp.vb.net"},
      {"HTML (ASP)", {"asp"}, "text.html.asp"},
      {"ActionScript", {"as"}, "source.actionscript.3"},
      {"AppleScript", {"applescript", "script editor"}, "source.applescript"},
      {"Batch File", {"bat", "cmd"}, "source.batchfile"},
      {"NAnt Build File", {"build"}, "text.xml"},
      {"C#", {"cs", "csx"}, "source.cs"},
      {"C++", {"cpp", "cc", "cp", "cxx", "c++", "C", "h", "hh", "hpp", "hxx", "h++", "inl", "ipp"}, "source.cpp"},
      {"C", {"c", "h"}, "source.c"},
      {"CSS", {"css", "css.erb", "css.liquid"}, "source.css"},
      {"Clojure", {"clj"}, "source.clojure"},
      {"D", {"d", "di"}, "source.d"},
      {"Diff", {"diff", "patch"}, "source.diff"},
      {"Erlang", {"erl", "hrl", "Emakefile", "emakefile"}, "source.erlang"},
      {"HTML (Erlang)", {"yaws"}, "text.html.erlang.yaws"},
      {"Go", {"go"}, "source.go"},
      {"Graphviz (DOT)", {"dot", "DOT", "gv"}, "source.dot"},
      {"Groovy", {"groovy", "gvy", "gradle"}, "source.groovy"},
      {"HTML", {"html", "htm", "shtml", "xhtml", "inc", "tmpl", "tpl"}, "text.html.basic"},
      {"Haskell", {"hs"}, "source.haskell"},
      {"Literate Haskell", {"lhs"}, "text.tex.latex.haskell"},
      {"Java Server Page (JSP)", {"jsp"}, "text.html.jsp"},
      {"Java", {"java", "bsh"}, "source.java"},
      {"JavaDoc", {}, "text.html.javadoc"},
      {"Java Properties", {"properties"}, "source.java-props"},
      {"JSON", {"json", "sublime-settings", "sublime-menu", "sublime-keymap", "sublime-mousemap", "sublime-theme", "sublime-build", "sublime-project", "sublime-completions", "sublime-commands", "sublime-macro", "sublime-color-scheme"}, "source.json"},
      {"JavaScript", {"js", "htc"}, "source.js"},
      {"Regular Expressions (Javascript)", {}, "source.regexp.python"},
      {"BibTeX", {"bib"}, "text.bibtex"},
      {"LaTeX Log", {}, "text.log"},
      {"LaTeX", {"tex", "ltx"}, "text.tex.latex"},
      {"TeX", {"sty", "cls"}, "text.tex"},
      {"Lisp", {"lisp", "cl", "clisp", "l", "mud", "el", "scm", "ss", "lsp", "fasl"}, "source.commonlisp"},
      {"Lua", {"lua"}, "source.lua"},
      {"Make Output", {}, "text.log"},
      {"Makefile", {"make", "GNUmakefile", "makefile", "Makefile", "OCamlMakefile", "mak", "mk"}, "source.makefile"},
      {"Markdown", {"md", "mdown", "markdown", "markdn"}, "text.html.markdown"},
      {"MultiMarkdown", {}, "text.html.markdown"},
      {"MATLAB", {"matlab"}, "source.matlab"},
      {"OCaml", {"ml", "mli"}, "source.ocaml"},
      {"OCamllex", {"mll"}, "source.ocaml"},
      {"OCamlyacc", {"mly"}, "source.ocaml"},
      {"camlp4", {}, "source.ocaml"},
      {"Objective-C++", {"mm", "M", "h"}, "source.objcpp"},
      {"Objective-C", {"m", "h"}, "source.objc"},
      {"PHP Source", {}, "source.php"},
      {"PHP", {"php", "php3", "php4", "php5", "php7", "phps", "phpt", "phtml"}, "text.html.php"},
      {"Pascal", {"pas", "p", "dpr"}, "source.pascal"},
      {"Perl", {"pl", "pm", "pod", "t", "PL"}, "source.perl"},
      {"Python", {"py", "py3", "pyw", "pyi", "pyx", "pyx.in", "pxd", "pxd.in", "pxi", "pxi.in", "rpy", "cpy", "SConstruct", "Sconstruct", "sconstruct", "SConscript", "gyp", "gypi", "Snakefile", "wscript"}, "source.python"},
      {"Regular Expressions (Python)", {}, "source.regexp.python"},
      {"R Console", {}, "source.r"},
      {"R", {"R", "r", "s", "S", "Rprofile"}, "source.r"},
      {"Rd (R Documentation)", {"rd"}, "text.tex"},
      {"HTML (Rails)", {"rails", "rhtml", "erb", "html.erb"}, "text.html.erb"},
      {"JavaScript (Rails)", {"js.erb"}, "source.js"},
      {"Ruby Haml", {"haml", "sass"}, "text.haml"},
      {"Ruby on Rails", {"rxml", "builder"}, "source.ruby"},
      {"SQL (Rails)", {"erbsql", "sql.erb"}, "source.sql"},
      {"Regular Expression", {"re"}, "source.regexp.python"},
      {"reStructuredText", {"rst", "rest"}, "source.rst"},
      {"Ruby", {"rb", "Appfile", "Appraisals", "Berksfile", "Brewfile", "capfile", "cgi", "Cheffile", "config.ru", "Deliverfile", "Fastfile", "fcgi", "Gemfile", "gemspec", "Guardfile", "irbrc", "jbuilder", "podspec", "prawn", "rabl", "rake", "Rakefile", "Rantfile", "rbx", "rjs", "ruby.rail", "Scanfile", "simplecov", "Snapfile", "thor", "Thorfile", "Vagrantfile"}, "source.ruby"},
      {"Cargo Build Results", {}, "text.log"},
      {"Rust", {"rs"}, "source.rust"},
      {"SQL", {"sql", "ddl", "dml"}, "source.sql"},
      {"Scala", {"scala", "sbt"}, "source.scala"},
      {"Bourne Again Shell (bash)", {"sh", "bash", "zsh", "fish", ".bash_aliases", ".bash_completions", ".bash_functions", ".bash_login", ".bash_logout", ".bash_profile", ".bash_variables", ".bashrc", ".profile", ".textmate_init"}, "source.shell"},
      {"Shell-Unix-Generic", {}, "source.shell"},
      {"commands-builtin-shell-bash", {}, "source.shell"},
      {"HTML (Tcl)", {"adp"}, "text.html.tcl"},
      {"Tcl", {"tcl"}, "source.tcl"},
      {"Textile", {"textile"}, "text.html.textile"},
      {"XML", {"xml", "xsd", "xslt", "tld", "dtml", "rss", "opml", "svg"}, "text.xml"},
      {"YAML", {"yaml", "yml", "sublime-syntax"}, "source.yaml"},
  };
  return set;
}

namespace {

// Does the full search and always gives a valid index, so callers can subscript grammar_set()
// without a check. For "c", the walk down from row 74 stops at row 9, "C", before it reaches row
// 8, "C++", whose "C" would fold to the same letter.
std::size_t find_grammar_index_uncached(std::string_view lowered_extension) {
  const auto& set = grammar_set();
  // Walking backwards lets the later grammar win a shared extension ("h" -> Objective-C).
  for (std::size_t i = set.size(); i-- > 0;) {
    // Extensions are compared whole, so "js.erb" finds its own row only when the caller passes
    // both parts; "erb" alone leads to "HTML (Rails)".
    for (std::string_view ext : set[i].extensions) {
      if (equal_folding_ascii(ext, lowered_extension)) return i;
    }
  }
  // A separate pass, so that an extension listed anywhere in the set beats a name, wherever the
  // two rows stand.
  for (std::size_t i = set.size(); i-- > 0;) {
    // No folding here: a lower-cased query can equal only a name written without capitals, such as
    // "camlp4", which lists no extensions and is reached this way alone.
    if (set[i].name == lowered_extension) return i;
  }
  // "Plain Text" is the set's first row; a test pins that.
  return 0;
}

}  // namespace

// Remembers the last query and its answer for each thread, so repeated questions about one file
// cost a string comparison and need no lock. Two threads working on different files do not disturb
// each other's entry. The answer never goes stale because the table is constant.
std::size_t find_grammar_index(std::string_view lowered_extension) {
  // The front ends ask for the open file's grammar on every frame.
  thread_local std::string last_extension;
  // SIZE_MAX means nothing is remembered yet; no row can have that index.
  thread_local std::size_t last_index = SIZE_MAX;
  // The sentinel is tested too, because last_extension starts out empty: an empty query on a fresh
  // thread would otherwise match it and return SIZE_MAX as a row.
  if (last_index != SIZE_MAX && lowered_extension == last_extension) return last_index;
  last_index = find_grammar_index_uncached(lowered_extension);
  // The characters are copied into an owned string, since the caller's view may be gone by the
  // next call.
  last_extension = lowered_extension;
  return last_index;
}

}  // namespace highlight

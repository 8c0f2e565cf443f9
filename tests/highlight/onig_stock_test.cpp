// Our Oniguruma (third_party/oniguruma, changed for speed) must match exactly
// as the stock 6.9.8 does. Every pattern of the built-in grammars is searched
// alone, and the pattern lists of their rules as sets (through the
// highlighter's scanner), from every start of a sample of lines: the reference
// corpus files, the grammar's own files first, and lines made for edge cases.
// The stock library runs in onig-stock, a process of its own.
//
// Our set search also reports how far each search read (and which bytes it
// found absent to the end of the text); the highlighter takes a long line's
// tokenizing up again where nothing read was edited. A text changed only
// past that report must give every search the same result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "highlight/builtin_data.hpp"
#include "highlight/grammar_set.hpp"
#include "highlight/raw_grammar.hpp"
#include "highlight/rule.hpp"
#include "stock/stock_process.hpp"

namespace {

using onig_check::Outcome;
using onig_check::Request;

// The sample per batch of patterns: lines of the grammar's own corpus files,
// lines of any file, and every made line. Sized to keep the test within a
// minute or so in the Release build.
constexpr std::size_t OWN_LINES = 6, ANY_LINES = 4, BATCH = 48, MAX_LINE = 160;

// Lines real files rarely hold: Unicode of every length, word boundaries
// against non-ASCII, blanks of all kinds, empty and unterminated lines.
const std::vector<std::string> MADE_LINES = {
    "\n",
    "",
    "  \t x\n",
    "caf\xC3\xA9 na\xC3\xAFve \xC3\x9F\xE1\xBA\x9E \xEF\xAC\x81 \xE2\x84\xAA \xF0\x9F\x98\x80 end\n",
    "\xCE\xB1\xCE\xB2\xCE\xB3(x) = \"\xE2\x80\x9Cq\xE2\x80\x9D\" // \xE6\x97\xA5\xE6\x9C\xAC\n",
    "a_b1 $x @y #z %w &v *u -t +s =r <q> [p] {o} (n) \\m 'l' \"k\" `j` ~i ^h |g ?f !e ;d :c ,b .a/\n",
    "0x1F 1e-9 3.14f 1_000 0b101 077 .5 -2L 42u8\n",
    "  /* c */ // d # e -- f ; g <!-- h --> %% i\n",
    "\"esc \\\" \\\\ \\n\" 'x\\'y' r\"raw\" `t ${v} t`\n",
    "<a href=\"x\">b</a> <?php echo $c; ?> <% d %> {{ e }}\n",
    "x\ry\r\n",
    "end without a line feed",
};

std::string top_dir() { return TESSARY_SOURCE_DIR; }

bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The corpus files' lines (each with its line feed, long ones cut) by the
// scope of the grammar their extension picks.
std::map<std::string, std::vector<std::string>> corpus_lines() {
  std::map<std::string, std::vector<std::string>> by_scope;
  std::ifstream list(top_dir() + "/tests/highlight/reference/corpus.txt");
  std::string row;
  while (std::getline(list, row)) {
    std::istringstream fields(row);
    std::string extension, path, limit;
    if (!(fields >> extension >> path) || extension[0] == '#') continue;
    std::size_t max_lines = (fields >> limit) && limit != "-" ? std::stoul(limit) : SIZE_MAX;
    std::ifstream file(path[0] == '/' ? path : top_dir() + "/" + path);
    const highlight::GrammarEntry& grammar = highlight::grammar_set()[highlight::find_grammar_index(extension)];
    std::vector<std::string>& lines = by_scope[std::string(grammar.scope)];
    std::string line;
    for (std::size_t n = 0; n < max_lines && std::getline(file, line); ++n) {
      std::size_t cut = std::min(line.size(), MAX_LINE);
      while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line = line.substr(0, cut) + "\n";
      if (valid_utf8(line)) lines.push_back(line);
    }
  }
  return by_scope;
}

// A deterministic pick of `count` lines.
void pick(const std::vector<std::string>& from, std::size_t count, std::size_t seed, std::vector<std::string>& into) {
  if (from.empty()) return;
  for (std::size_t i = 0; i < count; ++i) into.push_back(from[(seed * 7919 + i * 104729) % from.size()]);
}

// First match of `pattern` on the lines, for the back-references of an end
// pattern to its begin.
std::optional<std::pair<std::string, std::vector<highlight::Capture>>> first_match(
    highlight::RegexPool& pool, const std::string& pattern, const std::vector<std::string>& lines) {
  auto scanner = highlight::Scanner::compile(pool, std::span(&pattern, 1), {}, {}, nullptr);
  if (!scanner) return std::nullopt;
  for (const std::string& line : lines) {
    highlight::SearchText text{line, highlight::SearchText::fresh_id()};
    if (scanner->search(text, 0, true, true) == highlight::SearchOutcome::Found)
      return std::pair(line, scanner->match().captures);
  }
  return std::nullopt;
}

struct GrammarPatterns {
  std::string scope;
  std::vector<std::string> patterns;            // each once
  std::vector<std::vector<std::string>> lists;  // as rules search them, roughly
  std::size_t resolved = 0;                     // patterns with back-references to a begin
};

// A pattern as the highlighter compiles it. End patterns that refer to their
// begin's groups get the text of its first match on `lines` (or nothing where
// it matches none), as the tokenizer fills them in.
std::string compiled_source(highlight::RegexPool& pool, const highlight::RawRule& rule, highlight::RawText text,
                            const std::vector<std::string>& lines) {
  highlight::RegExpSource source(text, 1);
  if (!source.has_back_references() || !rule.begin || text->data() == rule.begin->data())
    return std::string(source.source());
  std::string begin(highlight::RegExpSource(rule.begin, 1).source());
  auto found = first_match(pool, begin, lines);
  return found ? source.resolve_back_references(found->first, found->second) : source.resolve_back_references("", {});
}

GrammarPatterns grammar_patterns(highlight::RegexPool& pool, std::string_view scope,
                                 const std::vector<std::string>& lines) {
  GrammarPatterns out{std::string(scope), {}, {}};
  auto json = highlight::builtin_grammar_json(scope);
  if (!json) return out;
  auto decoded = highlight::decode_grammar(*json);
  if (!decoded) return out;
  const highlight::RawGrammar& grammar = **decoded;
  std::set<std::string> seen;
  auto lead = [&](const highlight::RawRule& rule) -> std::optional<std::string> {
    if (rule.match) return compiled_source(pool, rule, rule.match, lines);
    if (rule.begin) return compiled_source(pool, rule, rule.begin, lines);
    return std::nullopt;
  };
  auto visit = [&](const highlight::RawRule& rule) {
    for (highlight::RawText text : {rule.match, rule.begin, rule.end, rule.while_})
      if (text) {
        std::string source = compiled_source(pool, rule, text, lines);
        if (!seen.insert(source).second) continue;
        out.patterns.push_back(source);
        out.resolved += source != highlight::RegExpSource(text, 1).source();
      }
    if (!rule.has_patterns) return;
    // The rule's list: its patterns, with includes of the grammar's
    // repository looked up one level, and its end pattern.
    std::vector<std::string> list;
    auto add = [&](std::optional<std::string> source) {
      if (source && std::find(list.begin(), list.end(), *source) == list.end()) list.push_back(*source);
    };
    if (rule.end && !rule.apply_end_pattern_last) add(compiled_source(pool, rule, rule.end, lines));
    for (const highlight::RawRule* child : rule.patterns) {
      add(lead(*child));
      if (child->include && child->include->starts_with('#')) {
        auto it = grammar.repository->find(child->include->substr(1));
        if (it == grammar.repository->end()) continue;
        add(lead(*it->second));
        for (const highlight::RawRule* inner : it->second->patterns) add(lead(*inner));
      }
    }
    if (rule.end && rule.apply_end_pattern_last) add(compiled_source(pool, rule, rule.end, lines));
    if (list.size() > 1) out.lists.push_back(std::move(list));
  };
  visit(grammar.self);
  for (const highlight::RawRule& rule : grammar.rules) visit(rule);
  return out;
}

TEST(OnigStock, GrammarPatternsMatchAsStock) {
  onig_check::StockProcess stock(ONIG_STOCK);
  ASSERT_TRUE(stock.running()) << "cannot start " << ONIG_STOCK;
  highlight::RegexPool pool;
  auto by_scope = corpus_lines();
  std::vector<std::string> all_lines;
  for (const auto& [scope, lines] : by_scope) all_lines.insert(all_lines.end(), lines.begin(), lines.end());

  std::size_t grammars = 0, patterns = 0, resolved = 0, lists = 0, searches = 0, matches = 0, differing = 0;
  std::set<std::string> lists_seen;
  std::vector<std::string> reports;
  // false when onig-stock is gone
  auto check = [&](const Request& request) {
    stock.ask(request);
    std::vector<Outcome> ours =
        request.as_set ? onig_check::search_as_set(request) : onig_check::search_alone(request);
    std::vector<Outcome> theirs;
    if (!stock.answer(theirs)) return false;
    searches += ours.size();
    for (const Outcome& o : ours) matches += o.at >= 0 && o.text >= 0;
    std::string difference = onig_check::first_difference(request, ours, theirs);
    if (!difference.empty() && ++differing <= 5) reports.push_back(difference);
    return true;
  };

  std::size_t batch_number = 0;
  for (std::string_view scope : highlight::builtin_grammar_scopes()) {
    const std::vector<std::string>& own = by_scope[std::string(scope)];
    GrammarPatterns grammar = grammar_patterns(pool, scope, own.empty() ? all_lines : own);
    ASSERT_FALSE(grammar.patterns.empty()) << scope;
    ++grammars;
    patterns += grammar.patterns.size();
    resolved += grammar.resolved;
    auto sample = [&]() {
      std::vector<std::string> texts = MADE_LINES;
      ++batch_number;
      pick(own, OWN_LINES, batch_number, texts);
      pick(all_lines, own.empty() ? OWN_LINES + ANY_LINES : ANY_LINES, batch_number * 31, texts);
      return texts;
    };
    for (std::size_t i = 0; i < grammar.patterns.size(); i += BATCH) {
      Request request;
      auto from = grammar.patterns.begin() + static_cast<std::ptrdiff_t>(i);
      request.patterns.assign(from, from + static_cast<std::ptrdiff_t>(std::min(BATCH, grammar.patterns.size() - i)));
      request.texts = sample();
      ASSERT_TRUE(check(request)) << "onig-stock stopped";
    }
    for (std::vector<std::string>& list : grammar.lists) {
      std::string key;
      for (const std::string& p : list) key += p + '\0';
      if (!lists_seen.insert(key).second) continue;
      ++lists;
      Request request;
      request.as_set = true;
      request.patterns = std::move(list);
      request.texts = sample();
      ASSERT_TRUE(check(request)) << "onig-stock stopped";
    }
  }
  std::printf("%zu grammars: %zu patterns (%zu with back-references resolved), %zu lists; %zu searches, %zu "
              "matches; %zu requests differ\n",
              grammars, patterns, resolved, lists, searches, matches, differing);
  for (const std::string& report : reports) ADD_FAILURE() << report;
  EXPECT_EQ(differing, 0u);
}

// The tokenizer also searches a long line's lists only as far as the
// screen shows it, and makes again alone the tries that read far after an
// edit: both against the stock set search on the lists of a few grammars.
TEST(OnigStock, RangeLimitedSearchesAndFarTriesMadeAgainMatchAsStock) {
  onig_check::StockProcess stock(ONIG_STOCK);
  ASSERT_TRUE(stock.running()) << "cannot start " << ONIG_STOCK;
  highlight::RegexPool pool;
  auto by_scope = corpus_lines();
  std::size_t lists = 0, differing = 0;
  std::vector<std::string> reports;
  for (std::string_view scope : {"source.js", "source.css", "source.json", "text.html.markdown", "source.c"}) {
    const std::vector<std::string>& own = by_scope[std::string(scope)];
    GrammarPatterns grammar = grammar_patterns(pool, scope, own);
    ASSERT_FALSE(grammar.lists.empty()) << scope;
    for (std::size_t i = 0; i < grammar.lists.size(); ++i) {
      Request request;
      request.as_set = true;
      request.patterns = grammar.lists[i];
      request.texts = MADE_LINES;
      pick(own, OWN_LINES, i, request.texts);
      stock.ask(request);
      std::vector<Outcome> within = onig_check::search_as_set(request, onig_check::SetSearch::WithinRange);
      std::vector<Outcome> again = onig_check::search_as_set(request, onig_check::SetSearch::FarTriesMadeAgain);
      std::vector<Outcome> theirs;
      ASSERT_TRUE(stock.answer(theirs)) << "onig-stock stopped";
      onig_check::allow_misses_past_range(request, within, theirs);
      ++lists;
      for (const auto* ours : {&within, &again}) {
        std::string difference = onig_check::first_difference(request, *ours, theirs);
        if (!difference.empty() && ++differing <= 5)
          reports.push_back((ours == &within ? "within the range: " : "far tries made again: ") + difference);
      }
    }
  }
  std::printf("%zu lists, %zu differ\n", lists, differing);
  for (const std::string& report : reports) ADD_FAILURE() << report;
  EXPECT_GT(lists, 50u);
}

// What the differential fuzzer found, made small, compared as it compares:
// each pattern alone, then the set whole, within a range and with its far
// tries made again, from every start.
TEST(OnigStock, FuzzerFindingsMatchAsStock) {
  onig_check::StockProcess stock(ONIG_STOCK);
  ASSERT_TRUE(stock.running()) << "cannot start " << ONIG_STOCK;
  const std::string xs(22, 'x');
  const struct {
    std::vector<std::string> patterns;
    std::string text;
    bool set_only = false;  // alone, both sides give up at every start: seconds of steps
  } cases[] = {
      // Tried at every start of a limited range, without the scan for the
      // "\"i" it needs: a try that gives up after millions of steps where
      // the scan would have found nothing must not fail the search.
      {{R"((\S+)+"i)"}, xs + "\""},
      // The same from a later start, with another pattern matching after.
      {{R"((\S+)+"i)", R"(\s)"}, "\"i " + xs + "\" i"},
      // Every pattern starts with a multi-line ".*": tried at the start and
      // the next character only, though the assertion holds further on
      // (past a character no pattern starts with, in the last), and from
      // the end at the end only (a text too long to be kept inside its
      // string, for the sanitizers to see a read past it).
      {{R"((?m)\B.+)"}, "a{" + std::string(20, 'a')},
      {{R"((?m)\B.+)"}, "aa{"},
      {{R"((?m)(?=b).+)", R"((?m)\B.+)"}, "a b"},
      // From the end stock tries such a set one character past it too.
      {{R"((?m)\B.*)"}, "a"},
      // Stock's set search gives up at its retry limit where ours, which
      // drops the pattern for want of the bytes it requires, answers.
      {{R"((?<=\W).*{2,}[a-z_]{2}(?<n>for\*+?[^\s\w]{2}'[^*][0-9A-Z_a-z]))"},
       " $\u00E9b___$\u00E9$u9\u00E9i $int\tb1\t$\t$$_$x1\t$\t", true},
  };
  for (const auto& c : cases) {
    Request request;
    request.patterns = c.patterns;
    request.texts = {c.text, c.text + "\n"};
    for (bool as_set : {false, true}) {
      if (!as_set && c.set_only) continue;
      request.as_set = as_set;
      EXPECT_EQ(onig_check::compare_with_stock(stock, request), "");
    }
  }
}

// Once what follows a ".*" has failed from every place to the line's end, a
// later search of the same text passes over it. Patterns whose ".*" is
// followed by what depends on more than the text (a back-reference, \G, a
// counted repeat, a loop check, captures not given back) must not: each of
// those below finds a match a skip would miss. Texts hold several lines,
// for a failure on one line says nothing of the next.
TEST(OnigStock, RememberedFailuresAfterAnyCharactersMatchAsStock) {
  onig_check::StockProcess stock(ONIG_STOCK);
  ASSERT_TRUE(stock.running()) << "cannot start " << ONIG_STOCK;
  const std::vector<std::string> patterns = {
      // What grammars hold: the body fails or holds the same from any start.
      "(?<![!=])(=)(?!=)(?=\\s*\\S)(?!\\s*.*=>\\s*$)",
      "(?!.*;|[^{]*}|-|:\\s+)\\w+",
      "\\w+(?=.*\\()",
      "x(?=.*y)",
      "x(?=(?m:.*)y)",
      "x(?!.*(?<=a)b)",
      "x(?=.*(?:ab|cd)\\b)(?=.*;)",
      "x.*y",
      // What follows depends on more than the text.
      "(\\w)(?=.*\\1x)",
      "(a)?b(?=.*(?(1)x|y))",
      "(?=.*\\Gy)y",
      "(?:x.*y){2}",
      "(?:x.*y){2,3}z",
      "(?:.*x|)*+y",
      "x(?!.*(a)b)(?=.*(c))",
      "x(?=.*(a)b|.*(c))",
  };
  std::string long_line;
  for (int i = 0; i < 40; ++i) long_line += i % 7 == 3 ? "x=>ax; " : "a=b x,c=(d) cd;";
  const std::vector<std::string> texts = {
      "b a ax yy\n",
      "x\nxy\nx y x\n",
      "x ab x cd; y\nxx y yz xyxy z\n",
      "x=1; y = z => w\na=b\nc = d =>  \n",
      "ab x a b c ab x xa\n",
      long_line + "\n" + long_line + "=> \n",
  };
  std::size_t differing = 0, searches = 0;
  std::vector<std::string> reports;
  for (const std::string& pattern : patterns) {
    Request request;
    request.as_set = true;
    request.patterns = {pattern, "\\n"};  // a set of two: the list path
    request.texts = texts;
    stock.ask(request);
    const std::vector<Outcome> ours = onig_check::search_as_set(request);
    std::vector<Outcome> theirs;
    ASSERT_TRUE(stock.answer(theirs)) << "onig-stock stopped";
    searches += ours.size();
    const std::string difference = onig_check::first_difference(request, ours, theirs);
    if (!difference.empty() && ++differing <= 5) reports.push_back(pattern + ": " + difference);
  }
  for (const std::string& report : reports) ADD_FAILURE() << report;
  EXPECT_GT(searches, 5'000u);
  EXPECT_EQ(differing, 0u);
}

// On a long line the searches share work between patterns and between
// starts (where each byte lies last, what failed after a ".*"): the lists of
// a few grammars, from every start of one line of 5 KB and more.
TEST(OnigStock, LongLinesMatchAsStock) {
  onig_check::StockProcess stock(ONIG_STOCK);
  ASSERT_TRUE(stock.running()) << "cannot start " << ONIG_STOCK;
  highlight::RegexPool pool;
  const std::string js =
      R"(function a(b,c){var d="str\"ing",e='x',f=`t${b+1}`;if(/re[g]x\//.test(d))return c/2;/* c */)"
      R"(for(var g=0;g<b.length;g++){e+=b[g]}return{k:e,"q":[1,2.5e3,null]}}var v=b=>c,)";
  const std::string css = R"(.a>b:hover,#id[data-x="y"]{color:#fff;margin:0 auto;background:url("i.png")})";
  struct Case {
    const char* scope;
    std::string line;
  };
  // Each line starts with what its long rest lacks: bytes some patterns need
  // that lie far back from the end.
  std::vector<Case> cases = {{"source.js", js}, {"source.css", css}, {"source.json", R"([{"k":"v \" w"},)"}};
  while (cases[0].line.size() < 6000) cases[0].line += "a=b+c;d(e,f);";
  while (cases[1].line.size() < 6000) cases[1].line += "p{q:r}";
  while (cases[2].line.size() < 6000) cases[2].line += "[1,2],";
  std::size_t differing = 0, lists = 0;
  std::vector<std::string> reports;
  for (Case& c : cases) {
    c.line += "=>\n";
    GrammarPatterns grammar = grammar_patterns(pool, c.scope, {c.line});
    for (std::size_t i = 0; i < grammar.lists.size(); i += 1 + grammar.lists.size() / 12) {
      Request request;
      request.as_set = true;
      request.patterns = grammar.lists[i];
      request.texts = {c.line};
      stock.ask(request);
      const std::vector<Outcome> ours = onig_check::search_as_set(request);
      std::vector<Outcome> theirs;
      ASSERT_TRUE(stock.answer(theirs)) << "onig-stock stopped";
      ++lists;
      const std::string difference = onig_check::first_difference(request, ours, theirs);
      if (!difference.empty() && ++differing <= 5) reports.push_back(std::string(c.scope) + ": " + difference);
    }
  }
  for (const std::string& report : reports) ADD_FAILURE() << report;
  EXPECT_GT(lists, 20u);
  EXPECT_EQ(differing, 0u);
}

// Searches from rising starts on a line, as the tokenizer makes them; after
// each, the line is changed past what the searches so far read (its bytes
// found absent kept out of the new ones), and a fresh search from the same
// start on the changed line must find the same.
TEST(OnigReadExtent, ChangesPastWhatTheSearchesReadChangeNoResult) {
  highlight::RegexPool pool;
  auto by_scope = corpus_lines();
  std::vector<std::string> all_lines;
  for (const auto& [scope, lines] : by_scope) all_lines.insert(all_lines.end(), lines.begin(), lines.end());
  std::mt19937 rng(11);
  auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::string filler = " \t=>;:,.()[]{}<>\"'`/*+-_$#@!?|&%^~\\aZ09xyz";
  std::size_t searches = 0, changed = 0, differing = 0, with_absent = 0;
  std::vector<std::string> reports;
  std::size_t batch_number = 0;
  for (std::string_view scope : highlight::builtin_grammar_scopes()) {
    const std::vector<std::string>& own = by_scope[std::string(scope)];
    GrammarPatterns grammar = grammar_patterns(pool, scope, own.empty() ? all_lines : own);
    for (const std::vector<std::string>& list : grammar.lists) {
      auto scanner = highlight::Scanner::compile(pool, list, {}, {}, nullptr);
      auto fresh = highlight::Scanner::compile(pool, list, {}, {}, nullptr);
      if (!scanner || !fresh) continue;
      std::vector<std::string> texts(MADE_LINES.begin(), MADE_LINES.begin() + 4);
      pick(own, 3, ++batch_number, texts);
      // Two lines joined: reads that reach far have more to reach.
      if (texts.size() > 5) texts.push_back(texts[4].substr(0, texts[4].size() - 1) + texts[5]);
      for (const std::string& line : texts) {
        highlight::SearchText text{line, highlight::SearchText::fresh_id()};
        pool.read_from(line.data());
        for (int start = 0; start <= static_cast<int>(line.size()); start += 1 + static_cast<int>(below(6))) {
          const bool allow_g = below(3) == 0;
          const auto outcome = scanner->search(text, start, start == 0, allow_g);
          if (outcome == highlight::SearchOutcome::Failed) break;
          const highlight::Match found = scanner->match();
          ++searches;
          const auto read = static_cast<std::size_t>(pool.read_end() - line.data());
          const std::vector<highlight::RegexPool::Absent> absent = pool.absent();
          if (read >= line.size()) continue;
          with_absent += !absent.empty();
          auto allowed = [&](unsigned char b) {
            for (const auto& a : absent)
              if (a.bytes[b >> 6] >> (b & 63) & 1) return false;
            return true;
          };
          std::string other = line.substr(0, read);
          if (below(2) == 0) {
            for (std::size_t n = below(24); n > 0; --n) {
              const auto b = static_cast<unsigned char>(filler[below(filler.size())]);
              if (allowed(b)) other.push_back(static_cast<char>(b));
            }
          } else {
            // The end of another line of the language: what real text may bring.
            const std::string& from = texts[below(texts.size())];
            for (std::size_t i = below(from.size()); i < from.size() && from[i] != '\n'; ++i)
              if (allowed(static_cast<unsigned char>(from[i]))) other.push_back(from[i]);
            while (!other.empty() && (static_cast<unsigned char>(other.back()) & 0xC0) == 0x80) other.pop_back();
            if (!other.empty() && static_cast<unsigned char>(other.back()) >= 0xC0) other.pop_back();
            if (!valid_utf8(other)) other = line.substr(0, read);
          }
          if (allowed('\n')) other.push_back('\n');
          // Strings found absent stay absent.
          if (std::any_of(absent.begin(), absent.end(), [&](const highlight::RegexPool::Absent& a) {
                return !highlight::RegexPool::still_absent(a, other, read);
              }))
            continue;
          if (other == line) continue;
          ++changed;
          const highlight::SearchText changed_text{other, highlight::SearchText::fresh_id()};
          const auto again = fresh->search(changed_text, start, start == 0, allow_g);
          const bool same = again == outcome && (outcome != highlight::SearchOutcome::Found ||
                                                 (fresh->match().pattern == found.pattern &&
                                                  std::equal(found.captures.begin(), found.captures.end(),
                                                             fresh->match().captures.begin(),
                                                             fresh->match().captures.end(),
                                                             [](const highlight::Capture& a, const highlight::Capture& b) {
                                                               return a.start == b.start && a.end == b.end;
                                                             })));
          if (!same && ++differing <= 5)
            reports.push_back(std::string(scope) + ": from " + std::to_string(start) + " read " + std::to_string(read) +
                              "\n  " + line + "  " + other);
          // The line's own searches go on; their mark is where it was.
          pool.read_from(line.data() + read, absent);
        }
      }
    }
  }
  std::printf("%zu searches, %zu lines changed past their reads (%zu with bytes found absent); %zu differ\n",
              searches, changed, with_absent, differing);
  for (const std::string& report : reports) ADD_FAILURE() << report;
  EXPECT_GT(changed, 10'000u);
  EXPECT_GT(with_absent, 1'000u);
  EXPECT_EQ(differing, 0u);
}

}  // namespace

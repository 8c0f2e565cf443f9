// Our side's set search: the highlighter's scanner, as the tokenizer uses it
// (one text, starts rising, its cursors kept from one search to the next).
#include "exchange.hpp"
#include "highlight/regex.hpp"

namespace onig_check {

std::vector<Outcome> search_as_set(const Request& request) {
  static highlight::RegexPool pool;
  std::shared_ptr<highlight::Scanner> scanner = highlight::Scanner::compile(pool, request.patterns, {}, {}, nullptr);
  if (!scanner) return {{0, -1, 0, 0, NOT_COMPILED, {}}};
  std::vector<Outcome> outcomes;
  for (std::size_t t = 0; t < request.texts.size(); ++t) {
    highlight::SearchText text{request.texts[t], highlight::SearchText::fresh_id()};
    for (int start : search_starts(request.texts[t])) {
      int options = search_options(static_cast<int>(t), start);
      Outcome o{0, static_cast<int>(t), start, options, 0, {}};
      switch (scanner->search(text, start, !(options & NOT_BEGIN_STRING), !(options & NOT_BEGIN_POSITION))) {
        case highlight::SearchOutcome::Found:
          o.at = scanner->match().pattern;
          for (const highlight::Capture& c : scanner->match().captures)
            o.groups.insert(o.groups.end(), {c.start, c.end});
          break;
        case highlight::SearchOutcome::NotFound: o.at = -1; break;  // ONIG_MISMATCH
        case highlight::SearchOutcome::Failed: o.at = GAVE_UP; break;
      }
      outcomes.push_back(std::move(o));
    }
  }
  return outcomes;
}

}  // namespace onig_check

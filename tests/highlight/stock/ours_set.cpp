// Our side's set search: the highlighter's scanner, as the tokenizer uses it
// (one text, starts rising, its cursors kept from one search to the next),
// whole, limited to a range, or with its far tries listed and made again.
#include "exchange.hpp"
#include "highlight/regex.hpp"
#include "stock_process.hpp"

namespace onig_check {

namespace {

highlight::RegexPool& pool() {
  static highlight::RegexPool p;
  return p;
}

// A try that reads further than this past its place is listed: on the short
// texts compared, almost every try that reads at all.
constexpr std::size_t FAR_FROM = 1;

void put_match(const highlight::Match& m, Outcome& o) {
  o.at = m.pattern;
  o.groups.clear();
  for (const highlight::Capture& c : m.captures) o.groups.insert(o.groups.end(), {c.start, c.end});
}

// The listed tries of the search just made, each made again alone: each
// must find what the listing says, and the one the search's match came
// from must find that match.
bool far_tries_agree(highlight::Scanner& scanner, const highlight::SearchText& text,
                     const std::vector<highlight::RegexPool::FarTry>& tries, int start, bool allow_a, bool allow_g,
                     const Outcome& searched) {
  for (const highlight::RegexPool::FarTry& t : tries) {
    const highlight::SearchOutcome again = scanner.try_at(text, t.pattern, t.at, start, allow_a, allow_g);
    if (again == highlight::SearchOutcome::Failed) continue;  // gave up: no claim either way
    if ((again == highlight::SearchOutcome::Found) != t.matched) return false;
    if (again == highlight::SearchOutcome::Found && searched.at >= 0 && searched.groups[0] == t.at) {
      Outcome o = searched;
      put_match(scanner.match(), o);
      if (o.at == searched.at && o.groups != searched.groups) return false;
    }
  }
  return true;
}

}  // namespace

int search_range(const std::string& text, int t) {
  return static_cast<int>(text.size() * static_cast<std::size_t>(1 + t % 3) / 4);
}

std::vector<Outcome> search_as_set(const Request& request, SetSearch how) {
  std::shared_ptr<highlight::Scanner> scanner = highlight::Scanner::compile(pool(), request.patterns, {}, {}, nullptr);
  if (!scanner) return {{0, -1, 0, 0, NOT_COMPILED, {}}};
  std::vector<Outcome> outcomes;
  for (std::size_t t = 0; t < request.texts.size(); ++t) {
    highlight::SearchText text{request.texts[t], highlight::SearchText::fresh_id()};
    if (how == SetSearch::WithinRange) text.range = static_cast<std::size_t>(search_range(request.texts[t], static_cast<int>(t)));
    for (int start : search_starts(request.texts[t])) {
      int options = search_options(static_cast<int>(t), start);
      const bool allow_a = !(options & NOT_BEGIN_STRING), allow_g = !(options & NOT_BEGIN_POSITION);
      Outcome o{0, static_cast<int>(t), start, options, 0, {}};
      if (how == SetSearch::FarTriesMadeAgain) {
        pool().read_from(text.bytes.data());
        pool().move_read_end(text.bytes.data() + start);
        pool().list_far_tries(FAR_FROM);
      }
      switch (scanner->search(text, start, allow_a, allow_g)) {
        case highlight::SearchOutcome::Found: put_match(scanner->match(), o); break;
        case highlight::SearchOutcome::NotFound: o.at = -1; break;  // ONIG_MISMATCH
        case highlight::SearchOutcome::Failed: o.at = GAVE_UP; break;
      }
      if (how == SetSearch::FarTriesMadeAgain) {
        const std::vector<highlight::RegexPool::FarTry> tries = pool().far_tries();
        pool().list_far_tries(0);
        pool().read_from(nullptr);
        if (o.at != GAVE_UP && !far_tries_agree(*scanner, text, tries, start, allow_a, allow_g, o))
          o.at = TRIES_DIFFER;
      }
      outcomes.push_back(std::move(o));
    }
  }
  return outcomes;
}

std::vector<Outcome> search_as_set(const Request& request) { return search_as_set(request, SetSearch::Whole); }

void allow_misses_past_range(const Request& request, std::vector<Outcome>& ours, const std::vector<Outcome>& stock) {
  // A match starting at the range's end is already past it: the tokenizer
  // trusts only matches that start before it.
  auto past = [&](const Outcome& o) {
    if (o.at == -1) return true;
    return o.at >= 0 && o.groups[0] >= search_range(request.texts[static_cast<std::size_t>(o.text)], o.text);
  };
  for (std::size_t i = 0; i < ours.size() && i < stock.size(); ++i) {
    const Outcome& s = stock[i];
    if (s.text < 0 || ours[i].text != s.text || ours[i].start != s.start) continue;
    if (past(s) && past(ours[i])) ours[i] = s;
  }
}

void allow_past_the_end(const Request& request, std::vector<Outcome>& ours, const std::vector<Outcome>& stock) {
  // What stock's set search found past the end it found in bytes that are not the text.
  for (std::size_t i = 0; i < ours.size() && i < stock.size(); ++i) {
    const Outcome& s = stock[i];
    if (s.at < 0 || s.text < 0 || ours[i].text != s.text || ours[i].start != s.start) continue;
    if (static_cast<std::size_t>(s.groups[0]) > request.texts[static_cast<std::size_t>(s.text)].size()) ours[i] = s;
  }
}

void allow_where_stock_gave_up(std::vector<Outcome>& ours, const std::vector<Outcome>& stock) {
  // ONIGERR_MATCH_STACK_LIMIT_OVER, ONIGERR_RETRY_LIMIT_IN_MATCH_OVER, ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER;
  // and GAVE_UP, which onig-stock reports for any error of a set search: a
  // set that compiled fails only at those limits (or out of memory).
  auto gave_up = [](int at) { return at == -15 || at == -17 || at == -18 || at == GAVE_UP; };
  for (std::size_t i = 0; i < ours.size() && i < stock.size(); ++i) {
    const Outcome& s = stock[i];
    if (!gave_up(s.at) || ours[i].pattern != s.pattern || ours[i].text != s.text || ours[i].start != s.start) continue;
    ours[i] = s;
  }
}

std::string compare_with_stock(StockProcess& stock, const Request& request) {
  stock.ask(request);
  std::vector<std::vector<Outcome>> ours;
  if (request.as_set) {
    for (SetSearch how : {SetSearch::Whole, SetSearch::WithinRange, SetSearch::FarTriesMadeAgain})
      ours.push_back(search_as_set(request, how));
  } else {
    ours.push_back(search_alone(request));
  }
  std::vector<Outcome> theirs;
  if (!stock.answer(theirs)) return "onig-stock stopped\n";
  if (request.as_set) allow_misses_past_range(request, ours[1], theirs);
  for (std::vector<Outcome>& o : ours) {
    if (request.as_set) allow_past_the_end(request, o, theirs);
    allow_where_stock_gave_up(o, theirs);
  }
  static const char* const HOW[] = {"", " (within the range)", " (far tries made again)"};
  for (std::size_t k = 0; k < ours.size(); ++k) {
    std::string difference = first_difference(request, ours[k], theirs);
    if (!difference.empty()) return std::string("ours") + HOW[k] + " and stock differ:\n" + difference;
  }
  return "";
}

}  // namespace onig_check

// onig-stock: the stock Oniguruma's answers. Reads requests on standard input
// and writes the outcomes of each to standard output, until the input ends.
#include <oniguruma.h>

#include "exchange.hpp"

namespace onig_check {

OnigOptionType onig_options(int options);
OnigRegex compile_pattern(const std::string& pattern, int* code);

// Oniguruma's own set search, position by position.
std::vector<Outcome> search_as_set(const Request& request) {
  OnigRegSet* set = nullptr;
  if (onig_regset_new(&set, 0, nullptr) != ONIG_NORMAL) return {{0, -1, 0, 0, NOT_COMPILED, {}}};
  for (const std::string& pattern : request.patterns) {
    int code = 0;
    OnigRegex regex = compile_pattern(pattern, &code);
    if (!regex || onig_regset_add(set, regex) != ONIG_NORMAL) {
      if (regex) onig_free(regex);
      onig_regset_free(set);
      return {{0, -1, 0, 0, NOT_COMPILED, {}}};
    }
  }
  std::vector<Outcome> outcomes;
  for (std::size_t t = 0; t < request.texts.size(); ++t) {
    // From the end of the text, a set whose every pattern starts with a
    // multi-line ".*" is also tried one character past it: the padding
    // keeps what that reads in the buffer (and the same every time).
    const std::string& text = request.texts[t];
    const std::string padded = text + std::string(8, '\0');
    auto* s = reinterpret_cast<const OnigUChar*>(padded.data());
    auto* end = s + text.size();
    for (int start : search_starts(text)) {
      int options = search_options(static_cast<int>(t), start);
      Outcome o{0, static_cast<int>(t), start, options, 0, {}};
      int pos = 0;
      o.at = onig_regset_search(set, s, end, s + start, end, ONIG_REGSET_POSITION_LEAD, onig_options(options), &pos);
      if (o.at >= 0) {
        OnigRegion* region = onig_regset_get_region(set, o.at);
        for (int g = 0; g < region->num_regs; ++g) o.groups.insert(o.groups.end(), {region->beg[g], region->end[g]});
      } else if (o.at != ONIG_MISMATCH) {
        o.at = GAVE_UP;
      }
      outcomes.push_back(std::move(o));
    }
  }
  onig_regset_free(set);
  return outcomes;
}

}  // namespace onig_check

int main() {
  // The comparison holds against the release our copy was taken from.
  if (std::string(onig_version()) != "6.9.8") {
    std::fprintf(stderr, "onig-stock: Oniguruma %s, not 6.9.8\n", onig_version());
    return 2;
  }
  onig_check::Request request;
  while (onig_check::read_request(stdin, request))
    onig_check::write_outcomes(stdout, request.as_set ? onig_check::search_as_set(request)
                                                      : onig_check::search_alone(request));
  return 0;
}

// Searches each pattern alone; compiled into both sides, each against its own
// Oniguruma, with the compile options the highlighter uses.
#include <oniguruma.h>

#include "exchange.hpp"

namespace onig_check {

// Translates the exchange's own bits, so that the options reported in an outcome don't depend on
// Oniguruma's values for them.
OnigOptionType onig_options(int options) {
  OnigOptionType o = ONIG_OPTION_NONE;
  if (options & NOT_BEGIN_STRING) o |= ONIG_OPTION_NOT_BEGIN_STRING;
  if (options & NOT_BEGIN_POSITION) o |= ONIG_OPTION_NOT_BEGIN_POSITION;
  return o;
}

// Returns a regex the caller must free or hand over, or null with Oniguruma's error in `*code`.
// The static initializer runs on the first call only, so the library and its limits are set before
// anything is compiled.
OnigRegex compile_pattern(const std::string& pattern, int* code) {
  static const bool initialized = [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
    // Oniguruma's defaults, which the highlighter sets explicitly.
    onig_set_retry_limit_in_match(10'000'000);
    // Zero means no limit on the retries of a whole search; only the limit per match attempt
    // applies.
    onig_set_retry_limit_in_search(0);
    return true;
  }();
  (void)initialized;
  OnigRegex regex = nullptr;
  OnigErrorInfo info{};
  auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
  *code = onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT,
                   &info);
  return *code == ONIG_NORMAL ? regex : nullptr;
}

std::vector<Outcome> search_alone(const Request& request) {
  std::vector<Outcome> outcomes;
  OnigRegion* region = onig_region_new();
  for (std::size_t p = 0; p < request.patterns.size(); ++p) {
    int code = 0;
    OnigRegex regex = compile_pattern(request.patterns[p], &code);
    if (!regex) {
      // One outcome stands for the whole pattern; text -1 keeps it apart from real searches, whose
      // text indexes begin at 0.
      outcomes.push_back({static_cast<int>(p), -1, 0, 0, code, {}});
      continue;
    }
    for (std::size_t t = 0; t < request.texts.size(); ++t) {
      const std::string& text = request.texts[t];
      auto* s = reinterpret_cast<const OnigUChar*>(text.data());
      auto* end = s + text.size();
      for (int start : search_starts(text)) {
        int options = search_options(static_cast<int>(t), start);
        Outcome o{static_cast<int>(p), static_cast<int>(t), start, options, 0, {}};
        o.at = onig_search(regex, s, end, s + start, end, region, onig_options(options));
        // The region is reused by the next search, so its offsets are copied now, flattened: (a)b
        // on "ab" from 0 gives {0, 2, 0, 1}. On a negative result `groups` stays empty.
        if (o.at >= 0)
          for (int g = 0; g < region->num_regs; ++g) o.groups.insert(o.groups.end(), {region->beg[g], region->end[g]});
        outcomes.push_back(std::move(o));
      }
    }
    onig_free(regex);
  }
  onig_region_free(region, 1);
  return outcomes;
}

}  // namespace onig_check

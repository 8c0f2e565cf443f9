/*
 * Runs Oniguruma directly, one regex from every start or several as a regset, and reduces each
 * search to its result code and the byte offsets of its groups. Each call compiles its regexes,
 * searches and frees them before returning, so callers hold only copied numbers. Neither function
 * initializes Oniguruma.
 */
#include "raw_search.hpp"

#include <oniguruma.h>

namespace highlight {

std::vector<RawFound> raw_search_from_every_start(const std::string& pattern, const std::string& text) {
  OnigRegex regex = nullptr;
  OnigErrorInfo info{};
  auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
  std::vector<RawFound> results;
  if (onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT,
               &info) != ONIG_NORMAL)
    return results;
  OnigRegion* region = onig_region_new();
  auto* s = reinterpret_cast<const OnigUChar*>(text.data());
  for (std::size_t start = 0; start <= text.size(); ++start) {
    // Skips UTF-8 continuation bytes (10xxxxxx): "ß" is C3 9F, so offset 1 is passed over and 0
    // and 2 are searched. The end has no byte to test.
    if (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) continue;
    RawFound f{onig_search(regex, s, s + text.size(), s + start, s + text.size(), region, ONIG_OPTION_NONE), {}};
    if (f.at >= 0)
      for (int g = 0; g < region->num_regs; ++g) f.groups.emplace_back(region->beg[g], region->end[g]);
    results.push_back(f);
  }
  onig_region_free(region, 1);
  onig_free(regex);
  return results;
}

RawFound raw_set_search(const std::vector<std::string>& patterns, const std::string& text, int start,
                        bool allow_a, bool allow_g) {
  OnigRegSet* set = nullptr;
  onig_regset_new(&set, 0, nullptr);
  for (const std::string& pattern : patterns) {
    OnigRegex regex = nullptr;
    OnigErrorInfo info{};
    auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8, ONIG_SYNTAX_DEFAULT, &info);
    onig_regset_add(set, regex);  // the set owns it from here
  }
  OnigOptionType options = ONIG_OPTION_NONE;
  if (!allow_a) options |= ONIG_OPTION_NOT_BEGIN_STRING;
  if (!allow_g) options |= ONIG_OPTION_NOT_BEGIN_POSITION;
  auto* s = reinterpret_cast<const OnigUChar*>(text.data());
  int pos = 0;
  RawFound f{onig_regset_search(set, s, s + text.size(), s + start, s + text.size(), ONIG_REGSET_POSITION_LEAD, options,
                                &pos),
             {}};
  // Here `at` is an index into `patterns`; the match position is found in groups[0].first. The
  // region belongs to the set, so its offsets are copied before the set is freed.
  if (f.at >= 0) {
    OnigRegion* region = onig_regset_get_region(set, f.at);
    for (int g = 0; g < region->num_regs; ++g) f.groups.emplace_back(region->beg[g], region->end[g]);
  }
  onig_regset_free(set);
  return f;
}

}  // namespace highlight

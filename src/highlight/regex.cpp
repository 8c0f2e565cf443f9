#include "highlight/regex.hpp"

#include <oniguruma.h>

#include <atomic>
#include <mutex>

namespace highlight {

namespace {

// The reference tokenizer runs Oniguruma with its stock limits: 10 million
// backtracking steps per match attempt, none per search. Past that a search
// gives up, which the tokenizer reports as a failed line.
constexpr unsigned long RETRY_LIMIT_IN_MATCH = 10'000'000;

void initialize_oniguruma() {
  static std::once_flag once;
  std::call_once(once, [] {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
    onig_set_retry_limit_in_match(RETRY_LIMIT_IN_MATCH);
    onig_set_retry_limit_in_search(0);
  });
}

std::string error_text(int code, OnigErrorInfo* info) {
  OnigUChar buffer[ONIG_MAX_ERROR_MESSAGE_LEN];
  int n = info ? onig_error_code_to_str(buffer, code, info) : onig_error_code_to_str(buffer, code);
  return std::string(reinterpret_cast<const char*>(buffer), n > 0 ? static_cast<std::size_t>(n) : 0);
}

}  // namespace

std::uint64_t SearchText::fresh_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

RegexPool::RegexPool() {
  initialize_oniguruma();
  // Set explicitly, the same as Oniguruma's default the reference runs with.
  param_ = onig_new_match_param();
  onig_initialize_match_param(param_);
  onig_set_retry_limit_in_match_of_match_param(param_, RETRY_LIMIT_IN_MATCH);
  onig_set_retry_limit_in_search_of_match_param(param_, 0);
}

RegexPool::~RegexPool() {
  onig_free_match_param(param_);
  for (auto& [source, entry] : entries_) {
    if (entry.regex) onig_free(entry.regex);
  }
}

namespace {

// Compiled as the reference scanner compiles: UTF-8, the default (Ruby)
// syntax, and plain groups capturing even next to named ones. Whether groups
// capture changes no match, only what is recorded, so patterns whose groups
// nobody reads compile without, unless they refer to groups themselves.
re_pattern_buffer* compile_one(const std::string& source, bool groups, std::string* error) {
  auto* begin = reinterpret_cast<const OnigUChar*>(source.data());
  OnigRegex regex = nullptr;
  OnigErrorInfo info{};
  if (!groups && onig_new(&regex, begin, begin + source.size(), ONIG_OPTION_DONT_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                          ONIG_SYNTAX_DEFAULT, &info) == ONIG_NORMAL)
    return regex;
  int rc = onig_new(&regex, begin, begin + source.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                    ONIG_SYNTAX_DEFAULT, &info);
  if (rc != ONIG_NORMAL) {
    if (error) *error = error_text(rc, &info);
    return nullptr;
  }
  return regex;
}

}  // namespace

re_pattern_buffer* RegexPool::get(const std::string& source, bool groups, std::string* error) {
  std::string key = (groups ? "g" : "-") + source;
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    Entry entry;
    entry.regex = compile_one(source, groups, &entry.error);
    it = entries_.emplace(std::move(key), std::move(entry)).first;
  }
  if (!it->second.regex && error) *error = it->second.error;
  return it->second.regex;
}

bool has_live_start_anchor(std::string_view source) {
  for (std::size_t i = 0; i + 1 < source.size(); ++i) {
    if (source[i] != '\\') continue;
    if (source[i + 1] == 'G') return true;
    ++i;
  }
  return false;
}

std::unique_ptr<Scanner> Scanner::compile(RegexPool& pool, std::span<const std::string> sources,
                                          std::span<const bool> owned, std::span<const bool> groups,
                                          std::string* error) {
  initialize_oniguruma();
  std::unique_ptr<Scanner> scanner(new Scanner());
  scanner->regexes_.reserve(sources.size());
  scanner->owned_.reserve(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    bool own = i < owned.size() && owned[i];
    bool with_groups = i >= groups.size() || groups[i];
    re_pattern_buffer* regex = own ? compile_one(sources[i], with_groups, error) : pool.get(sources[i], with_groups, error);
    if (!regex) return nullptr;
    scanner->regexes_.push_back(regex);
    scanner->owned_.push_back(own);
    if (has_live_start_anchor(sources[i])) scanner->start_sensitive_ = true;
  }
  if (onig_regset_new(&scanner->set_, 0, nullptr) != ONIG_NORMAL) {
    if (error) *error = "onig_regset_new";
    return nullptr;
  }
  for (re_pattern_buffer* regex : scanner->regexes_) {
    int rc = onig_regset_add(scanner->set_, regex);
    if (rc != ONIG_NORMAL) {
      if (error) *error = error_text(rc, nullptr);
      return nullptr;
    }
    scanner->params_.push_back(pool.match_param());
  }
  return scanner;
}

Scanner::~Scanner() {
  if (set_) {
    // The set frees what it holds; pooled patterns belong to the pool, so
    // they leave the set (from the back, nothing shifts) before it goes.
    for (int i = onig_regset_number_of_regex(set_) - 1; i >= 0; --i) onig_regset_replace(set_, i, nullptr);
    onig_regset_free(set_);
  }
  for (std::size_t i = 0; i < regexes_.size(); ++i) {
    if (owned_[i]) onig_free(regexes_[i]);
  }
}

SearchOutcome Scanner::search(const SearchText& text, int start, bool allow_a, bool allow_g) {
  // The reference disables \A and \G by rewriting them into an escaped
  // U+FFFF, which no text holds; Oniguruma's search options do the same to one
  // compiled pattern, so a list needs no variant per anchor situation.
  OnigOptionType options = ONIG_OPTION_NONE;
  if (!allow_a) options |= ONIG_OPTION_NOT_BEGIN_STRING;
  if (!allow_g) options |= ONIG_OPTION_NOT_BEGIN_POSITION;
  if (text.id == last_text_ && options == last_options_ && last_outcome_ != SearchOutcome::Failed &&
      start >= last_start_ && (start == last_start_ || !start_sensitive_ || !allow_g)) {
    if (last_outcome_ == SearchOutcome::NotFound) return last_outcome_;
    if (last_match_.captures[0].start >= start) return last_outcome_;
  }
  last_text_ = text.id;
  last_start_ = start;
  last_options_ = options;
  last_outcome_ = SearchOutcome::NotFound;
  if (regexes_.empty()) return last_outcome_;

  auto* str = reinterpret_cast<const OnigUChar*>(text.bytes.data());
  auto* end = str + text.bytes.size();
  int match_pos = 0;
  int index = onig_regset_search_with_param(set_, str, end, str + start, end, ONIG_REGSET_POSITION_LEAD, options,
                                            params_.data(), &match_pos);
  if (index == ONIG_MISMATCH) return last_outcome_;
  if (index < 0) {
    last_outcome_ = SearchOutcome::Failed;
    return last_outcome_;
  }
  OnigRegion* region = onig_regset_get_region(set_, index);
  last_match_.pattern = index;
  last_match_.captures.resize(static_cast<std::size_t>(region->num_regs));
  for (int g = 0; g < region->num_regs; ++g) {
    last_match_.captures[static_cast<std::size_t>(g)] = Capture{region->beg[g], region->end[g]};
  }
  last_outcome_ = SearchOutcome::Found;
  return last_outcome_;
}

}  // namespace highlight

#include "highlight/regex.hpp"

#include "highlight/pattern_rewrite.hpp"

#include <oniguruma.h>

#include <algorithm>
#include <atomic>
#include <climits>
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

void RegexPool::read_from(const char* p, std::span<const Absent> absent) {
  onig_set_read_end_of_match_param(param_, reinterpret_cast<const OnigUChar*>(p));
  std::vector<OnigAbsent> facts(absent.size());
  for (std::size_t i = 0; i < absent.size(); ++i) {
    std::copy(absent[i].bytes.begin(), absent[i].bytes.end(), facts[i].bytes);
    facts[i].length = static_cast<int>(std::min(absent[i].string.size(), sizeof facts[i].string));
    std::fill(std::begin(facts[i].string), std::end(facts[i].string), 0);
    std::copy_n(absent[i].string.begin(), facts[i].length, facts[i].string);
  }
  onig_set_absent_of_match_param(param_, facts.data(), static_cast<int>(facts.size()));
}

const char* RegexPool::read_end() const {
  return reinterpret_cast<const char*>(onig_get_read_end_of_match_param(param_));
}

void RegexPool::move_read_end(const char* p) {
  onig_set_read_end_of_match_param(param_, reinterpret_cast<const OnigUChar*>(p));
}

void RegexPool::list_far_tries(std::size_t far_from) {
  if (far_tries_.empty()) far_tries_.resize(64);
  onig_set_far_tries_of_match_param(param_, static_cast<int>(std::min<std::size_t>(far_from, INT_MAX)),
                                    far_from ? far_tries_.data() : nullptr, static_cast<int>(far_tries_.size()));
}

std::vector<RegexPool::FarTry> RegexPool::far_tries() const {
  std::vector<FarTry> out(static_cast<std::size_t>(onig_far_tries_count_of_match_param(param_)));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = FarTry{far_tries_[i].pattern, far_tries_[i].at, far_tries_[i].read_end, far_tries_[i].matched != 0};
  return out;
}

OnigLastBytesStruct* RegexPool::last_bytes(const SearchText& text) {
  if (!last_bytes_) last_bytes_ = std::make_unique<OnigLastBytesStruct>();
  if (text.id != last_bytes_text_) {
    last_bytes_->walked_from = static_cast<int>(text.bytes.size());
    std::fill(std::begin(last_bytes_->last), std::end(last_bytes_->last), 0);
    last_bytes_text_ = text.id;
  }
  return last_bytes_.get();
}

std::vector<RegexPool::Absent> RegexPool::absent() const {
  std::vector<Absent> out(static_cast<std::size_t>(onig_absent_count_of_match_param(param_)));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const OnigAbsent* fact = onig_absent_of_match_param(param_, static_cast<int>(i));
    std::copy(std::begin(fact->bytes), std::end(fact->bytes), out[i].bytes.begin());
    out[i].string.assign(reinterpret_cast<const char*>(fact->string), static_cast<std::size_t>(fact->length));
  }
  return out;
}

bool RegexPool::still_absent(const Absent& a, std::string_view text, std::size_t same) {
  if (!a.string.empty()) {
    const std::size_t from = same >= a.string.size() ? same - a.string.size() + 1 : 0;
    return from >= text.size() || text.find(a.string, from) == std::string_view::npos;
  }
  for (std::size_t i = same; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (a.bytes[b >> 6] >> (b & 63) & 1) return false;
  }
  return true;
}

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

void RegexPool::set_search_budget(unsigned long steps) {
  onig_set_retry_limit_in_search_of_match_param(param_, steps);
  // Steps count backtracking, not what a match pushes to backtrack to: a
  // repeat over a long text may push millions of entries (and fault in
  // their memory) before its first step. With a budget, the stack holds
  // as many entries as it has steps.
  const unsigned long entries = std::min<unsigned long>(steps, UINT_MAX);
  onig_set_match_stack_limit_size_of_match_param(param_, static_cast<unsigned int>(entries));
  search_budget_ = steps;
  over_budget_ = false;
}

unsigned long RegexPool::steps() const { return onig_steps_of_match_param(param_); }

RegexPool::~RegexPool() {
  // Scanners leave first: their sets still refer to the pooled patterns.
  scanners_.clear();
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
re_pattern_buffer* compile_as_written(const std::string& source, bool groups, std::string* error) {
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

// The pattern in an equivalent faster form where there is one; a rewrite that
// Oniguruma refuses (it limits look-behind contents) falls back to the source.
re_pattern_buffer* compile_one(const std::string& source, bool groups, std::string* error) {
  std::string faster = factor_word_alternations(source);
  if (faster != source) {
    if (re_pattern_buffer* regex = compile_as_written(faster, groups, nullptr)) return regex;
  }
  return compile_as_written(source, groups, error);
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

std::size_t RegexPool::ListHash::operator()(const std::shared_ptr<Scanner>& scanner) const {
  std::size_t h = scanner->patterns_.size();
  for (const Scanner::Pattern& p : scanner->patterns_)
    h = (h * 1000003 ^ std::hash<re_pattern_buffer*>{}(p.regex)) * 31 + static_cast<std::size_t>(p.index);
  return h;
}

bool RegexPool::SameList::operator()(const std::shared_ptr<Scanner>& a, const std::shared_ptr<Scanner>& b) const {
  // Pooled patterns are equal exactly when their compiled forms are one; a
  // pattern listed again is left out of a scanner, which then searches alike.
  return std::equal(a->patterns_.begin(), a->patterns_.end(), b->patterns_.begin(), b->patterns_.end(),
                    [](const Scanner::Pattern& x, const Scanner::Pattern& y) {
                      return x.regex == y.regex && x.index == y.index;
                    });
}

std::shared_ptr<Scanner> RegexPool::shared_scanner(std::span<const std::string> sources, std::span<const bool> groups,
                                                   std::string* error) {
  std::shared_ptr<Scanner> scanner = Scanner::compile(*this, sources, {}, groups, error);
  if (!scanner) return nullptr;
  return *scanners_.insert(std::move(scanner)).first;
}

std::shared_ptr<Scanner> Scanner::compile(RegexPool& pool, std::span<const std::string> sources,
                                          std::span<const bool> owned, std::span<const bool> groups,
                                          std::string* error) {
  initialize_oniguruma();
  std::shared_ptr<Scanner> scanner(new Scanner());
  scanner->param_ = pool.match_param();
  scanner->pool_ = &pool;
  scanner->patterns_.reserve(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    bool own = i < owned.size() && owned[i];
    bool with_groups = i >= groups.size() || groups[i];
    re_pattern_buffer* regex = own ? compile_one(sources[i], with_groups, error) : pool.get(sources[i], with_groups, error);
    if (!regex) return nullptr;
    // A pattern listed again (rules often include the same rule twice) never
    // wins: its first listing matches at the same place with a lower index,
    // and gives up first where it would give up. Searching it once is enough.
    if (!own && std::any_of(scanner->patterns_.begin(), scanner->patterns_.end(),
                            [&](const Pattern& p) { return p.regex == regex; }))
      continue;
    Pattern pattern;
    pattern.index = static_cast<int>(i);
    pattern.regex = regex;
    pattern.owned = own;
    scanner->patterns_.push_back(pattern);
  }
  scanner->patterns_.shrink_to_fit();  // patterns listed again were left out
  return scanner;
}

Scanner::~Scanner() {
  free_set();
  for (Pattern& pattern : patterns_)
    if (pattern.owned) onig_free(pattern.regex);
}

namespace {

void copy_region(const OnigRegion* region, int pattern, Match& match) {
  match.pattern = pattern;
  match.captures.resize(static_cast<std::size_t>(region->num_regs));
  for (int g = 0; g < region->num_regs; ++g) {
    match.captures[static_cast<std::size_t>(g)] = Capture{region->beg[g], region->end[g]};
  }
}

// The reference disables \A and \G by rewriting them into an escaped
// U+FFFF, which no text holds; Oniguruma's search options do the same to one
// compiled pattern, so a list needs no variant per anchor situation.
OnigOptionType anchor_options(bool allow_a, bool allow_g) {
  OnigOptionType options = ONIG_OPTION_NONE;
  if (!allow_a) options |= ONIG_OPTION_NOT_BEGIN_STRING;
  if (!allow_g) options |= ONIG_OPTION_NOT_BEGIN_POSITION;
  return options;
}

}  // namespace

SearchOutcome Scanner::outcome(int r, int pattern) {
  if (r == ONIG_MISMATCH) return SearchOutcome::NotFound;
  if (r < 0) {
    cursor_text_ = 0;
    if (r == ONIGERR_RETRY_LIMIT_IN_SEARCH_OVER || (r == ONIGERR_MATCH_STACK_LIMIT_OVER && pool_->search_budget_ != 0))
      pool_->over_budget_ = true;
    return SearchOutcome::Failed;
  }
  copy_region(onig_regset_get_region(set_, pattern), patterns_[static_cast<std::size_t>(pattern)].index, last_match_);
  return SearchOutcome::Found;
}

SearchOutcome Scanner::search(const SearchText& text, int start, bool allow_a, bool allow_g) {
  const OnigOptionType options = anchor_options(allow_a, allow_g);
  if (!set_ && !make_set()) return SearchOutcome::Failed;

  // Where each pattern's next candidate lies holds for any later start on the
  // same text, so a line's searches scan for each pattern's candidates once.
  if (text.id != cursor_text_ || start < cursor_start_) {
    std::fill(cursors_.begin(), cursors_.end(), OnigRegSetCursor{});
    cursor_text_ = text.id;
  }
  cursor_start_ = start;

  // On a long text every pattern with required bytes would look for them
  // from the end on its own; one walk finds where each byte lies last.
  onig_set_last_bytes_of_match_param(param_, text.bytes.size() >= 4096 ? pool_->last_bytes(text) : nullptr);
  auto* str = reinterpret_cast<const OnigUChar*>(text.bytes.data());
  auto* end = str + text.bytes.size();
  auto* range = text.range < text.bytes.size() ? str + text.range : end;
  int match_pos = 0;
  const int index = onig_regset_search_resume_range(set_, str, end, str + start, range, options, param_,
                                                    cursors_.data(), &match_pos);
  return outcome(index, index);
}

SearchOutcome Scanner::try_at(const SearchText& text, int pattern, int at, int start, bool allow_a, bool allow_g) {
  const OnigOptionType options = anchor_options(allow_a, allow_g);
  if (!set_ && !make_set()) return SearchOutcome::Failed;
  if (pattern < 0 || static_cast<std::size_t>(pattern) >= patterns_.size()) return SearchOutcome::Failed;
  // Its cursor's memos hold for the text: tries and searches of one text share them.
  if (text.id != cursor_text_) {
    std::fill(cursors_.begin(), cursors_.end(), OnigRegSetCursor{});
    cursor_text_ = text.id;
    cursor_start_ = 0;
  }
  onig_set_last_bytes_of_match_param(param_, nullptr);
  auto* str = reinterpret_cast<const OnigUChar*>(text.bytes.data());
  return outcome(onig_regset_try_resume(set_, pattern, str, str + text.bytes.size(), str + at, str + start, options,
                                        param_, cursors_.data()),
                 pattern);
}

// The set is made on the first search that needs it: many rules of a large
// grammar are never reached, and a set costs memory per pattern.
bool Scanner::make_set() {
  if (onig_regset_new(&set_, 0, nullptr) != ONIG_NORMAL) {
    set_ = nullptr;
    return false;
  }
  for (const Pattern& pattern : patterns_) {
    if (onig_regset_add(set_, pattern.regex) != ONIG_NORMAL) {
      free_set();  // a set missing patterns would answer wrongly later
      return false;
    }
  }
  cursors_.assign(patterns_.size(), OnigRegSetCursor{});
  return true;
}

void Scanner::free_set() {
  if (!set_) return;
  // The set frees what it holds; the patterns are not its own, so they leave
  // the set (from the back, nothing shifts) before it goes.
  for (int i = onig_regset_number_of_regex(set_) - 1; i >= 0; --i) onig_regset_replace(set_, i, nullptr);
  onig_regset_free(set_);
  set_ = nullptr;
}

}  // namespace highlight

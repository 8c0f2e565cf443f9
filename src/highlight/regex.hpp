#pragma once
// Oniguruma underneath the grammars: compiled patterns shared by source text,
// and scanners that search a list of patterns in one call.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct re_pattern_buffer;
struct OnigRegSetStruct;
struct OnigMatchParamStruct;
struct re_registers;
using OnigRegion = re_registers;

namespace highlight {

// Byte offsets into the searched text; -1 for a group that took no part.
struct Capture {
  int start = -1;
  int end = -1;
  int length() const { return end - start; }
};

// One text being searched. Scanners remember their last result per text id,
// so each distinct text (a line, or a prefix of it) needs its own id.
struct SearchText {
  std::string_view bytes;
  std::uint64_t id;
  static std::uint64_t fresh_id();
};

struct Match {
  int pattern = -1;  // index into the scanner's pattern list
  std::vector<Capture> captures;
};

enum class SearchOutcome { Found, NotFound, Failed };

class Scanner;

// Every compiled pattern keyed by its source, so the many pattern lists of a
// grammar (and of several grammars) that repeat a pattern compile it once.
class RegexPool {
 public:
  RegexPool();
  ~RegexPool();
  RegexPool(const RegexPool&) = delete;
  RegexPool& operator=(const RegexPool&) = delete;

  // nullptr when the source does not compile; `error` then holds Oniguruma's message.
  // Without `groups` plain groups do not capture (less work per search) unless
  // the pattern refers to them by number.
  re_pattern_buffer* get(const std::string& source, bool groups, std::string* error);

  // Match parameters (the retry limit) shared by every search: searches run
  // one at a time under the registry's lock.
  OnigMatchParamStruct* match_param() const { return param_; }

  // One scanner for every rule whose pattern list is the same: grammars
  // included by several others repeat their rules in each, and a large
  // grammar repeats lists itself. nullptr when a pattern does not compile.
  std::shared_ptr<Scanner> shared_scanner(std::span<const std::string> sources, std::span<const bool> groups,
                                          std::string* error);

 private:
  // Scanners are the same when they search the same pooled patterns.
  struct ListHash {
    std::size_t operator()(const std::shared_ptr<Scanner>& scanner) const;
  };
  struct SameList {
    bool operator()(const std::shared_ptr<Scanner>& a, const std::shared_ptr<Scanner>& b) const;
  };
  OnigMatchParamStruct* param_ = nullptr;
  std::unordered_set<std::shared_ptr<Scanner>, ListHash, SameList> scanners_;
  struct Entry {
    re_pattern_buffer* regex = nullptr;
    std::string error;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// A pattern list: the leftmost match wins, and among matches at one position
// the earlier pattern. Searched as one Oniguruma set, or pattern by pattern
// where earlier searches of the same line already answer most patterns.
class Scanner {
 public:
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // `owned` marks sources compiled for this scanner alone (not pooled), such as
  // end patterns with back-references resolved against one line's text;
  // `groups` those whose capture groups are used.
  static std::shared_ptr<Scanner> compile(RegexPool& pool, std::span<const std::string> sources,
                                          std::span<const bool> owned, std::span<const bool> groups,
                                          std::string* error);

  // Searches text from `start`; on Found, `match()` holds the result until the
  // next search. \A can match only when `allow_a` (the grammar's first line)
  // and \G only when `allow_g` (where the last begin match ended).
  SearchOutcome search(const SearchText& text, int start, bool allow_a, bool allow_g);
  const Match& match() const { return last_match_; }

 private:
  friend class RegexPool;  // compares pattern lists
  Scanner() = default;
  SearchOutcome search_as_set(const SearchText& text, int start, unsigned options);
  bool make_set();
  void free_set();

  struct Pattern {
    re_pattern_buffer* regex = nullptr;
    int index = 0;  // in the list given, which may repeat patterns
    bool owned = false;
    bool start_sensitive = false;  // a live \G: the result depends on the start itself
  };
  // A pattern's last search. The leftmost match from some start is still the
  // leftmost from any later start up to where it begins, so on the same text
  // most searches of a line are answered from here. Apart from the patterns:
  // many scanners of a large grammar are never searched.
  struct LastSearch {
    OnigRegion* region = nullptr;  // the groups found, kept between calls
    std::uint64_t text = 0;
    int start = -1;
    unsigned options = 0;
    int found_at = -1;  // -1 when the search found nothing before `limit`
    int limit = 0;      // INT_MAX, or where the set's winner started
  };

  std::vector<Pattern> patterns_;
  std::vector<LastSearch> last_;  // per pattern, from the first search on
  OnigMatchParamStruct* param_ = nullptr;  // the pool's
  // Also decides searches where a pattern gives up: which pattern gives up
  // first depends on the set's position-by-position order.
  OnigRegSetStruct* set_ = nullptr;
  std::vector<OnigMatchParamStruct*> set_params_;  // param_ once per pattern, as the set wants
  Match last_match_;
  // How often this line has been searched here, to choose the strategy.
  std::uint64_t uses_text_ = 0;
  int uses_ = 0;
};

// True when the source has \G outside an escape pair, read the way the
// grammar layer reads anchors (a backslash and the character after it).
bool has_live_start_anchor(std::string_view source);

}  // namespace highlight

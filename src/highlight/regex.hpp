#pragma once
// Oniguruma underneath the grammars: compiled patterns shared by source text,
// and scanners that search a list of patterns in one call.
#include <array>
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
struct OnigRegSetCursorStruct;
struct OnigLastBytesStruct;
struct OnigFarTryStruct;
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
  // Matches are looked for where they start before this byte: one starting
  // further on may be missed (NotFound). Each search of a text uses the same.
  std::size_t range = std::string_view::npos;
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

  // A cap on the backtracking steps of each search, every position it
  // tries counting one more (0: none, as the reference has it), for a
  // caller that would rather have no result than wait: a search past it
  // (or one whose match would keep more places to backtrack to than the
  // cap has steps) fails as any failed search does, and over_budget()
  // tells it so until the cap is set again.
  void set_search_budget(unsigned long steps);
  bool over_budget() const { return over_budget_; }
  // Steps of every search made so far, counted as the cap counts them:
  // the work done between two readings.
  unsigned long steps() const;

  // How far into their text the searches made since read_from(p) read, at
  // most: a text that differs from theirs only at or past read_end() gives
  // each of them the same result.
  // What those searches found absent from their text from before
  // read_end() on to its end: bytes (a bit per byte value), or the string
  // when it is not empty. A text that differs only at or past read_end()
  // gives them the same results when these stay absent from it too (see
  // still_absent). read_from starts with `absent`; read_from(nullptr) stops
  // keeping track (searches cost a little less).
  struct Absent {
    std::array<std::uint64_t, 4> bytes{};
    std::string string;
    friend bool operator==(const Absent&, const Absent&) = default;
  };
  void read_from(const char* p, std::span<const Absent> absent = {});
  const char* read_end() const;
  std::vector<Absent> absent() const;
  // The mark alone, moved anywhere (the facts stay): to measure one search.
  void move_read_end(const char* p);

  // A try of one pattern at one place in a search that read further past
  // that place than `far_from`: while listing is on (list_far_tries), such
  // tries do not move the mark but are listed, for a changed text to make
  // them again alone (Scanner::try_at). Each search lists its own.
  struct FarTry {
    int pattern = 0;  // in the scanner's set
    int at = 0;
    int read_end = 0;
    bool matched = false;
  };
  void list_far_tries(std::size_t far_from);  // 0: off
  std::vector<FarTry> far_tries() const;

  // Where byte values lie last in `text`, found by one walk back from its
  // end that every scanner's searches of the text share (OnigLastBytes).
  OnigLastBytesStruct* last_bytes(const SearchText& text);
  // Whether `a` is absent from `text` wherever it would reach past `same`
  // (the bytes before `same` being those it was found absent from).
  static bool still_absent(const Absent& a, std::string_view text, std::size_t same);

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
  friend class Scanner;  // marks a search that ran out of budget
  OnigMatchParamStruct* param_ = nullptr;
  bool over_budget_ = false;
  unsigned long search_budget_ = 0;
  std::unique_ptr<OnigLastBytesStruct> last_bytes_;
  std::vector<OnigFarTryStruct> far_tries_;
  std::uint64_t last_bytes_text_ = 0;
  std::unordered_set<std::shared_ptr<Scanner>, ListHash, SameList> scanners_;
  struct Entry {
    re_pattern_buffer* regex = nullptr;
    std::string error;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// A pattern list: the leftmost match wins, and among matches at one position
// the earlier pattern. Searched as one Oniguruma set, position by position.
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
  // One pattern (by its place in the set, as far tries give it) tried at
  // `at` alone, as a search from `start` would try it there.
  SearchOutcome try_at(const SearchText& text, int pattern, int at, int start, bool allow_a, bool allow_g);
  const Match& match() const { return last_match_; }

 private:
  friend class RegexPool;  // compares pattern lists
  Scanner() = default;
  bool make_set();
  void free_set();
  // A search's or try's result `r` for the set's pattern `pattern` (its match when found).
  SearchOutcome outcome(int r, int pattern);

  struct Pattern {
    re_pattern_buffer* regex = nullptr;
    int index = 0;  // in the list given, which may repeat patterns
    bool owned = false;
  };
  std::vector<Pattern> patterns_;
  OnigMatchParamStruct* param_ = nullptr;  // the pool's
  RegexPool* pool_ = nullptr;
  // Made on the first search: many scanners of a large grammar are never searched.
  OnigRegSetStruct* set_ = nullptr;
  // What the searches of one text learned about each pattern's candidates.
  std::vector<OnigRegSetCursorStruct> cursors_;
  std::uint64_t cursor_text_ = 0;
  int cursor_start_ = 0;
  Match last_match_;
};

}  // namespace highlight

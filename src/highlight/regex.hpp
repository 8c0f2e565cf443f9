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
#include <vector>

struct re_pattern_buffer;
struct OnigRegSetStruct;
struct OnigMatchParamStruct;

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

 private:
  OnigMatchParamStruct* param_ = nullptr;
  struct Entry {
    re_pattern_buffer* regex = nullptr;
    std::string error;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// A pattern list searched with onig_regset_search: the leftmost match wins,
// and among matches at one position the earlier pattern.
class Scanner {
 public:
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;

  // `owned` marks sources compiled for this scanner alone (not pooled), such as
  // end patterns with back-references resolved against one line's text;
  // `groups` those whose capture groups are used.
  static std::unique_ptr<Scanner> compile(RegexPool& pool, std::span<const std::string> sources,
                                          std::span<const bool> owned, std::span<const bool> groups,
                                          std::string* error);

  // Searches text from `start`; on Found, `match()` holds the result until the
  // next search. \A can match only when `allow_a` (the grammar's first line)
  // and \G only when `allow_g` (where the last begin match ended).
  SearchOutcome search(const SearchText& text, int start, bool allow_a, bool allow_g);
  const Match& match() const { return last_match_; }
  std::size_t size() const { return regexes_.size(); }

 private:
  Scanner() = default;

  OnigRegSetStruct* set_ = nullptr;
  std::vector<re_pattern_buffer*> regexes_;
  std::vector<OnigMatchParamStruct*> params_;  // the pool's, once per pattern
  std::vector<bool> owned_;
  // A live \G makes a result depend on where the search started.
  bool start_sensitive_ = false;

  // The last search, reused while its match still lies ahead of a later start
  // on the same text (nothing can match between the two starts).
  std::uint64_t last_text_ = 0;
  int last_start_ = -1;
  unsigned last_options_ = 0;
  SearchOutcome last_outcome_ = SearchOutcome::Failed;
  Match last_match_;
};

// True when the source has \G outside an escape pair, read the way the
// grammar layer reads anchors (a backslash and the character after it).
bool has_live_start_anchor(std::string_view source);

}  // namespace highlight

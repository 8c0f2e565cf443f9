#pragma once
// UTF-8 helpers. Offsets named `byte` count bytes of storage; `char_index`
// counts Unicode scalar values (what the editor calls columns).
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

bool is_valid_utf8(std::string_view s);

// Number of scalar values in valid UTF-8.
std::size_t char_count(std::string_view s);

// Byte offset of the scalar at `char_index`; an index at or past the end maps to s.size().
std::size_t byte_offset(std::string_view s, std::size_t char_index);

// Decodes the scalar starting at `byte` of valid UTF-8 and advances `byte` past it.
char32_t next_scalar(std::string_view s, std::size_t& byte);

// How many bytes from `from` on are printable ASCII (0x20 to 0x7E): one
// character and one cell each, so a view walking a long line of code can
// pass over them at once.
std::size_t printable_ascii_run(std::string_view s, std::size_t from = 0);

void append_utf8(std::string& out, char32_t c);
std::string to_utf8(char32_t c);

// Removes the last scalar value (no-op on an empty text).
void pop_last_char(std::string& s);

// Any bytes as valid UTF-8: each maximal ill-formed subsequence becomes U+FFFD.
std::string to_valid_utf8(std::string_view bytes);
// The same appended to `out`, which keeps its storage (for text made on every frame).
void append_valid_utf8(std::string& out, std::string_view bytes);

// `s` (valid UTF-8) in at most `max_chars` characters: unchanged when it
// fits, else its start and end around "…" (the end gets the odd one, so
// an extension stays in sight).
std::string shorten_middle(std::string_view s, std::size_t max_chars);

// Iterates the scalar values of valid UTF-8: `for (char32_t c : scalars(s))`.
class scalars {
 public:
  explicit scalars(std::string_view s) : s_(s) {}
  class iterator {
   public:
    iterator(std::string_view s, std::size_t pos) : s_(s), pos_(pos) {}
    char32_t operator*() const {
      std::size_t p = pos_;
      return next_scalar(s_, p);
    }
    iterator& operator++() {
      next_scalar(s_, pos_);
      return *this;
    }
    bool operator==(const iterator& o) const { return pos_ == o.pos_; }
    std::size_t byte() const { return pos_; }

   private:
    std::string_view s_;
    std::size_t pos_;
  };
  iterator begin() const { return {s_, 0}; }
  iterator end() const { return {s_, s_.size()}; }

 private:
  std::string_view s_;
};

}  // namespace text

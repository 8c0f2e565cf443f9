#pragma once
// The units the code field counts in. A position in a document is a byte
// offset into its UTF-8 text (`std::size_t`: the caret, the selection, line
// starts); a count of characters, a column, is a `Chars`, so that neither
// can be passed for the other; pixels are the views' `float`s, converted
// from these in TextMetrics. Bytes and characters meet only here.
#include <cstddef>
#include <string_view>
#include <utility>

namespace gui {

enum class Chars : std::size_t {};

constexpr std::size_t count(Chars n) { return std::to_underlying(n); }

// Boundaries of whole characters: a UTF-8 sequence, "\r\n" as one, or a
// single byte that starts no valid sequence.
std::size_t next_char(std::string_view text, std::size_t byte);
std::size_t prev_char(std::string_view text, std::size_t byte);

// The characters in [from, to), as next_char steps.
Chars chars_between(std::string_view text, std::size_t from, std::size_t to);
// The byte `n` characters after `from`, or `limit` if that comes first.
std::size_t byte_after_chars(std::string_view text, std::size_t from, Chars n, std::size_t limit);

// The same over a document's text, wherever its gap stands.
class DocumentText;
std::size_t next_char(const DocumentText& text, std::size_t byte);
std::size_t prev_char(const DocumentText& text, std::size_t byte);
Chars chars_between(const DocumentText& text, std::size_t from, std::size_t to);
std::size_t byte_after_chars(const DocumentText& text, std::size_t from, Chars n, std::size_t limit);

// The code points of `s`, counted fast over its bytes for the widest line:
// a byte that continues a sequence adds none.
Chars code_points(std::string_view s);
// A character takes at least a byte: the most `bytes` bytes can hold.
constexpr Chars most_chars_in(std::size_t bytes) { return Chars{bytes}; }

}  // namespace gui

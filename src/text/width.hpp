#pragma once
// How many terminal cells a character takes.

namespace text {

// 0 for combining and zero-width characters (and controls, which callers draw
// their own way), 2 for East Asian wide and fullwidth characters, else 1.
int char_width(char32_t c);

}  // namespace text

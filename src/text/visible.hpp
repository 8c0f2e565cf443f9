#pragma once
// Characters that must not reach the screen as they are: controls, which a
// terminal or a font would act on or draw as nothing, and the direction
// controls and invisible characters that let a name or a line of code look
// like something else. Views draw them as a visible mark; the text keeps them.
#include <string>
#include <string_view>

namespace text {

// The mark drawn in place of such a character.
inline constexpr char32_t VISIBLE_MARK = U'\uFFFD';

// C0 controls, DEL and C1 controls (a tab and a line break included: callers
// that lay them out test for them first).
bool is_control(char32_t c);
// U+202A–U+202E, U+2066–U+2069 (embeddings, overrides, isolates), U+200E and
// U+200F (direction marks) and U+200B (zero-width space). The joiners U+200C
// and U+200D are not: scripts and emoji need them.
bool is_direction_or_invisible(char32_t c);
inline bool needs_visible_mark(char32_t c) { return is_control(c) || is_direction_or_invisible(c); }

// `bytes` for one row of a list or a bar: ill-formed UTF-8 and every
// character above (line breaks too) as VISIBLE_MARK.
std::string visible_text(std::string_view bytes);

}  // namespace text

#pragma once
// Characters a screen must not hand to the terminal (or the font) as they
// are, because they would not be seen or would change what is seen.
#include <string>
#include <string_view>

namespace text {

// The mark drawn in place of such a character.
inline constexpr char32_t VISIBLE_MARK = U'\uFFFD';

// True for the C0 and C1 controls and DEL, the direction embeddings,
// overrides and isolates (U+202A–U+202E, U+2066–U+2069), the direction
// marks (U+200E, U+200F, U+061C) and ZERO WIDTH SPACE (U+200B): on a
// terminal that reorders text they can make a name or a line of code look
// like another. Screens draw each as one visible mark (U+FFFD) instead;
// the text itself keeps them. The joiners U+200C and U+200D are not among
// them: scripts and emoji need them (the terminal's cells draw U+200D only
// inside emoji it joins, see text::Joining).
// Fixed ranges rather than a property lookup, inline: this runs for every
// character drawn. A test checks them against ICU's Bidi_Control.
constexpr bool drawn_as_mark(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return true;
  if (c < 0x061C) return false;
  return c == 0x061C || (c >= 0x200B && c <= 0x200F && c != 0x200C && c != 0x200D) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// `bytes` for one row of a list or a bar: ill-formed UTF-8 and every
// character above (line breaks and tabs too) as VISIBLE_MARK.
std::string visible_text(std::string_view bytes);

}  // namespace text

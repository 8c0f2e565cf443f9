#pragma once
// Characters a screen must not hand to the terminal (or the font) as they
// are, because they would not be seen or would change what is seen.

namespace text {

// True for the C0 and C1 controls and DEL, the direction embeddings,
// overrides and isolates (U+202A–U+202E, U+2066–U+2069), the direction
// marks (U+200E, U+200F, U+061C) and ZERO WIDTH SPACE (U+200B): on a
// terminal that reorders text they can make a name or a line of code look
// like another. Screens draw each as one visible mark (U+FFFD) instead;
// the text itself keeps them. The joiners U+200C and U+200D are not among
// them: scripts and emoji need them.
bool drawn_as_mark(char32_t c);

}  // namespace text

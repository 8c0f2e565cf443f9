/*
 * Gives the drawing code its colours as term::Color: fixed ones built at compile time, and the
 * theme's default background and foreground, converted from the highlighter's on each call.
 */
#pragma once
// The screen's colours. Each is used wherever the drawing names it.
#include "highlight/highlighter.hpp"
#include "term/style.hpp"

namespace ui::palette {

constexpr term::Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return term::Color::rgb(r, g, b); }

inline constexpr term::Color BAR_BG = rgb(35, 40, 50);
inline constexpr term::Color DIM_TEXT = rgb(110, 120, 140);
inline constexpr term::Color BRIGHT_TEXT = rgb(230, 235, 245);
inline constexpr term::Color ACCENT_BG = rgb(55, 63, 82);
inline constexpr term::Color DIVIDER = rgb(50, 56, 70);
inline constexpr term::Color FOLDER = rgb(137, 180, 250);
inline constexpr term::Color FILE = rgb(205, 214, 231);
inline constexpr term::Color GUTTER_BG = rgb(30, 34, 43);
inline constexpr term::Color STATUS_LEFT = rgb(200, 210, 230);
inline constexpr term::Color STATUS_RIGHT = rgb(150, 220, 200);
inline constexpr term::Color MATCH_TEXT = rgb(25, 28, 36);
inline constexpr term::Color MATCH_BG = rgb(250, 214, 92);
inline constexpr term::Color POPUP_BORDER = rgb(90, 100, 125);

// The channels pass over unscaled: r 40, g 44, b 52 becomes rgb(40, 44, 52). The two functions
// below read the highlighter at each use instead of keeping a copy.
inline term::Color from_rgba(highlight::Rgba c) { return rgb(c.r, c.g, c.b); }
// The theme's own colours, taken from the highlighter (alpha ignored).
inline term::Color theme_background() { return from_rgba(highlight::highlighter().default_background); }
inline term::Color theme_foreground() { return from_rgba(highlight::highlighter().default_foreground); }

}  // namespace ui::palette

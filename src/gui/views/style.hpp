#pragma once
// The program's look: dark visuals with the colours and spacing of the window.
#include "imgui.h"

namespace gui {

constexpr ImVec4 rgb(int r, int g, int b) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

inline constexpr ImVec4 PANEL_BACKGROUND = rgb(43, 48, 59);
inline constexpr ImVec4 WINDOW_BACKGROUND = rgb(35, 40, 50);
inline constexpr ImVec4 DARKEST_BACKGROUND = rgb(30, 34, 43);
inline constexpr ImVec4 TEXT_COLOUR = rgb(205, 214, 231);
inline constexpr ImVec4 SELECTION_BACKGROUND = rgb(64, 84, 122);
inline constexpr ImVec4 DIM_TEXT = rgb(110, 120, 140);
inline constexpr ImVec4 ACCENT = rgb(137, 180, 250);
inline constexpr ImVec4 CARET_TEXT = rgb(150, 220, 200);
inline constexpr ImVec4 MODIFIED_MARK = rgb(230, 180, 90);
// The bars and the explorer share the floating windows' fill.
inline constexpr ImVec4 BAR_BACKGROUND = WINDOW_BACKGROUND;

// The context's style with the dark visuals, the colours above and an item
// spacing of 6 × 4, its sizes and fonts scaled by `scale`.
void apply_style(ImGuiStyle& style, float scale = 1.0f);

// The window's content scale (1 at 96 DPI, 1.5 at 144): the current context's
// style is rebuilt from scratch for it, so scaling twice does not compound.
void set_content_scale(float scale);

// Lengths are given in points and ImGui draws in the screen's pixels: a
// point is `content_scale()` pixels. Fonts follow by themselves (pushed sizes
// are scaled, and rasterised at the scaled size, so text stays sharp).
inline float content_scale() { return ImGui::GetStyle().FontScaleDpi; }
// A length in whole pixels, truncated as ImGui scales its own sizes.
float pixels(float points);
ImVec2 pixels(ImVec2 points);
// The pixel size ImGui gives a font pushed at `points`, for drawing calls
// that take a size of their own.
float font_pixels(float points);

}  // namespace gui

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
// spacing of 6 × 4.
void apply_style(ImGuiStyle& style);

}  // namespace gui

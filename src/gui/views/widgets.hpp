#pragma once
// Small ImGui pieces the panels and floating windows share. Texts are drawn
// as given: a file name with "##" or "%" in it shows as it is.
#include <string_view>

#include "imgui.h"

namespace gui {

// A label in the given size and colour.
void label(std::string_view text, float size, const ImVec4& colour);
void label(std::string_view text, const ImVec4& colour);
// A selectable label the size of its text (in the current font size),
// highlighted when `selected`; true when clicked. `id` keeps rows apart.
bool selectable_label(std::string_view text, bool selected, const ImVec4& colour, ImGuiID id);
// A vertical gap of `points` between the previous item and the next.
void gap_y(float points);

}  // namespace gui

#include "gui/views/style.hpp"

#include <cmath>

#include "imgui_internal.h"

namespace gui {

void apply_style(ImGuiStyle& style, float scale) {
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = TEXT_COLOUR;
  c[ImGuiCol_WindowBg] = PANEL_BACKGROUND;
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = WINDOW_BACKGROUND;
  c[ImGuiCol_FrameBg] = DARKEST_BACKGROUND;
  c[ImGuiCol_ScrollbarBg] = DARKEST_BACKGROUND;
  c[ImGuiCol_TextSelectedBg] = SELECTION_BACKGROUND;
  // Selectable labels marked selected, and hovered ones a shade lighter.
  c[ImGuiCol_Header] = SELECTION_BACKGROUND;
  c[ImGuiCol_HeaderHovered] = rgb(74, 96, 138);
  c[ImGuiCol_HeaderActive] = rgb(84, 108, 152);
  c[ImGuiCol_TitleBg] = WINDOW_BACKGROUND;
  c[ImGuiCol_TitleBgActive] = rgb(50, 58, 74);
  style.ItemSpacing = ImVec2(6.0f, 4.0f);
  style.ScaleAllSizes(scale);
  style.FontScaleDpi = scale;
}

void set_content_scale(float scale) {
  const float ratio = scale / content_scale();
  // A fresh style is the one a new context starts with.
  ImGuiStyle style;
  apply_style(style, scale);
  ImGui::GetStyle() = style;
  // What the toolkit keeps in pixels (the explorer's dragged width, scroll
  // offsets) keeps its size in points: the same lines stay in view.
  const auto scaled = [ratio](ImVec2 v) { return ImVec2(v.x * ratio, v.y * ratio); };
  for (ImGuiWindow* window : GImGui->Windows) {
    window->Size = scaled(window->Size);
    window->SizeFull = scaled(window->SizeFull);
    window->Scroll = scaled(window->Scroll);
  }
}

float pixels(float points) { return std::floor(points * content_scale()); }

ImVec2 pixels(ImVec2 points) { return ImVec2(pixels(points.x), pixels(points.y)); }

float font_pixels(float points) { return std::floor(points * ImGui::GetStyle().FontScaleMain * content_scale() + 0.5f); }

}  // namespace gui

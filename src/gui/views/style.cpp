#include "gui/views/style.hpp"

namespace gui {

void apply_style(ImGuiStyle& style) {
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
}

}  // namespace gui

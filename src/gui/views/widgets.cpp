/*
 * Draws labels, clickable rows and gaps, undoing every font, colour and ID it pushes before
 * returning.
 */
#include "gui/views/widgets.hpp"

#include "gui/views/style.hpp"

namespace gui {

void label(std::string_view text, float size, const ImVec4& colour) {
  ImGui::PushFont(nullptr, size);
  label(text, colour);
  ImGui::PopFont();
}

void label(std::string_view text, const ImVec4& colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

bool selectable_label(std::string_view text, bool selected, const ImVec4& colour, ImGuiID id) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const ImVec2 size = ImGui::CalcTextSize(begin, end);
  ImGui::PushID(static_cast<int>(id));
  // Taken before the Selectable, which moves the cursor on; the text is then drawn over the
  // highlight, from the same corner.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::Selectable("##label", selected, ImGuiSelectableFlags_None, size);
  ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(colour), begin, end);
  ImGui::PopID();
  return clicked;
}

void gap_y(float points) {
  // The item spacing after the dummy is part of the gap.
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  const float gap = pixels(points);
  // With a spacing of 4 at scale 1, a gap of 12 is a dummy of 8 plus the spacing; a gap of 4 or
  // less leaves a dummy of no height.
  ImGui::Dummy(ImVec2(0.0f, gap > spacing ? gap - spacing : 0.0f));
}

}  // namespace gui

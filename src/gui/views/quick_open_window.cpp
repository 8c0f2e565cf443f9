/*
 * Runs the quick-open popup for one frame: moves the selection, finds the matching files, and
 * opens one on Enter or a click. The four keys are claimed first and passed in as plain flags. The
 * window edits a copy of the open state. Each path ends either by resetting the state or by
 * storing the copy back for the next frame.
 */
#include "gui/views/quick_open_window.hpp"

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <optional>
#include <vector>

#include "files/quick_open.hpp"
#include "gui/views/style.hpp"
#include "gui/views/widgets.hpp"
#include "imgui_internal.h"
#include "imgui_stdlib.h"
#include "text/path.hpp"
#include "text/visible.hpp"

namespace gui {
namespace {

constexpr ImGuiID KEY_OWNER = 0x7e55'0002;
constexpr float ROW_TEXT_SIZE = 13.0f;

// The press has to be read before the lock: once the key is locked for the frame, a query under
// any owner but KEY_OWNER reports nothing, which is what hides it from the widgets.
bool take(ImGuiKey key, ImGuiInputFlags flags) {
  const bool pressed = ImGui::IsKeyPressed(key, flags, ImGuiKeyOwner_Any);
  ImGui::SetKeyOwner(key, KEY_OWNER, ImGuiInputFlags_LockThisFrame);
  return pressed;
}

}  // namespace

QuickOpenKeys take_quick_open_keys() {
  QuickOpenKeys keys;
  keys.up = take(ImGuiKey_UpArrow, ImGuiInputFlags_Repeat);
  keys.down = take(ImGuiKey_DownArrow, ImGuiInputFlags_Repeat);
  // The single | evaluates both sides, so the keypad key is claimed even when the main Enter was
  // pressed; || would leave it to the widgets.
  keys.enter = take(ImGuiKey_Enter, ImGuiInputFlags_None) | take(ImGuiKey_KeypadEnter, ImGuiInputFlags_None);
  keys.escape = take(ImGuiKey_Escape, ImGuiInputFlags_None);
  return keys;
}

void quick_open_window(DesktopApp& app, const QuickOpenKeys& keys) {
  // Quick open must be engaged here, since the optional is dereferenced unchecked.
  QuickOpen work = *app.quick_open;
  if (keys.escape) {
    app.quick_open.reset();
    return;
  }
  if (keys.up && work.selected > 0) --work.selected;
  // May step past the end for a moment; the clamp below brings it back once the results are known.
  if (keys.down) ++work.selected;

  const std::vector<std::filesystem::path> results =
      app.tree ? files::quick_open_matches(*app.tree, work.query) : std::vector<std::filesystem::path>{};
  // With 3 results and row 2 selected, Down gives 3 and min(3, 2) returns to 2. The empty case is
  // apart because size() - 1 would wrap around.
  work.selected = results.empty() ? 0 : std::min(work.selected, results.size() - 1);
  if (keys.enter) {
    // Opening may rescan nothing, but it changes the state: take the path first.
    if (!results.empty()) {
      const std::filesystem::path chosen = results[work.selected];
      app.quick_open.reset();
      app.open_file(chosen);
    } else {
      app.quick_open.reset();
    }
    return;
  }

  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x * 0.5f, viewport->WorkPos.y + pixels(70.0f)),
                          ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  ImGui::SetNextWindowSize(pixels(ImVec2(620.0f, 360.0f)));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, WINDOW_BACKGROUND);
  ImGui::Begin(QUICK_OPEN_WINDOW, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
  gap_y(4.0f);
  ImGui::AlignTextToFramePadding();
  label("›", ACCENT);
  ImGui::SameLine();
  if (work.focus_pending) {
    // A fresh quick open over an open one: the field, still active, would
    // keep the old query in its own buffer, and ImGui would hand that buffer
    // back on deactivation; both are dropped.
    if (ImGui::GetActiveID() == ImGui::GetID("##query")) {
      ImGui::ClearActiveID();
      ImGui::GetCurrentContext()->InputTextDeactivatedState.ID = 0;
    }
    ImGui::SetKeyboardFocusHere();
  }
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::InputTextWithHint("##query", "Buscar arquivo por nome...", &work.query);
  ImGui::Separator();

  // A click is only noted here and acted on after End, so the window calls stay paired and the
  // remaining rows are drawn from unchanged state.
  std::optional<std::filesystem::path> chosen;
  ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, pixels(290.0f)));
  ImGui::BeginChild("results", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY);
  ImGui::PushFont(nullptr, ROW_TEXT_SIZE);
  const std::size_t shown = std::min(results.size(), QUICK_OPEN_ROWS_SHOWN);
  for (std::size_t i = 0; i < shown; ++i) {
    const std::string row =
        text::visible_text(app.tree ? app.tree->display_path(results[i]) : text::path_to_text(results[i]));
    if (selectable_label(row, i == work.selected, TEXT_COLOUR, static_cast<ImGuiID>(i))) chosen = results[i];
    // An arrow key keeps the highlighted row in view (the wheel alone may
    // scroll it away).
    if (i == work.selected && (keys.up || keys.down))
      ImGui::ScrollToRect(ImGui::GetCurrentWindow(), ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()),
                          ImGuiScrollFlags_KeepVisibleEdgeY);
  }
  ImGui::PopFont();
  ImGui::EndChild();
  ImGui::End();

  if (chosen) {
    app.quick_open.reset();
    app.open_file(*chosen);
  } else {
    // Focus is asked for on one frame only; left set, it would pull the keyboard back to the field
    // every frame.
    work.focus_pending = false;
    *app.quick_open = std::move(work);
  }
}

}  // namespace gui

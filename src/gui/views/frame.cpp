#include "gui/views/frame.hpp"

#include <utility>

#include "gui/views/code_view.hpp"
#include "gui/views/dialogs.hpp"
#include "gui/views/panels.hpp"
#include "gui/views/quick_open_window.hpp"
#include "imgui.h"
#include "imgui_internal.h"

namespace gui {
namespace {

constexpr ImGuiID SHORTCUT_OWNER = 0x7e55'0001;

// True when the chord was pressed; its key then belongs to us until it is
// released, so no widget of this frame (or of its repeats) sees it.
bool take_shortcut(ImGuiKeyChord chord) {
  const bool pressed = ImGui::IsKeyChordPressed(chord, ImGuiInputFlags_None, ImGuiKeyOwner_Any);
  if (pressed) {
    const ImGuiKey key = static_cast<ImGuiKey>(chord & ~ImGuiMod_Mask_);
    ImGui::SetKeyOwner(key, SHORTCUT_OWNER, ImGuiInputFlags_LockThisFrame | ImGuiInputFlags_LockUntilRelease);
  }
  return pressed;
}

constexpr ImGuiKey SHORTCUT_KEYS[] = {ImGuiKey_S, ImGuiKey_B, ImGuiKey_P, ImGuiKey_W, ImGuiKey_Q};

// A platform may deliver the chord's letter as text, in this frame or (as
// ImGui spreads events over frames) a later one while the key is still held.
bool shortcut_key_held() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  for (ImGuiKey key : SHORTCUT_KEYS)
    if (ImGui::GetKeyOwnerData(context, key)->OwnerCurr == SHORTCUT_OWNER && ImGui::GetKeyData(key)->Down) return true;
  return false;
}

void run_shortcuts(DesktopApp& app) {
  const bool save = take_shortcut(ImGuiMod_Ctrl | ImGuiKey_S);
  const bool explorer = take_shortcut(ImGuiMod_Ctrl | ImGuiKey_B);
  const bool quick_open = take_shortcut(ImGuiMod_Ctrl | ImGuiKey_P);
  const bool close = take_shortcut(ImGuiMod_Ctrl | ImGuiKey_W);
  const bool quit = take_shortcut(ImGuiMod_Ctrl | ImGuiKey_Q);
  if (shortcut_key_held()) ImGui::GetIO().InputQueueCharacters.resize(0);
  if (save) app.save_active();
  if (explorer) app.show_explorer = !app.show_explorer;
  if (quick_open) app.quick_open = QuickOpen{};
  if (close) app.close_tab(app.active);
  if (quit) app.request_quit();
}

// Unsaved changes keep the window open and ask; nothing is written on the way out.
bool close_guard(DesktopApp& app, bool close_requested) {
  if (!close_requested || app.quit_confirmed) return false;
  if (app.any_modified()) {
    app.show_quit_dialog = true;
    return true;
  }
  app.quit_confirmed = true;
  return false;
}

}  // namespace

FrameResult update(DesktopApp& app, const Fonts& fonts, bool close_requested) {
  FrameResult result;
  run_shortcuts(app);
  const QuickOpenKeys keys = app.quick_open ? take_quick_open_keys() : QuickOpenKeys{};
  result.cancel_close = close_guard(app, close_requested);
  layout_panels(app, fonts);
  if (app.quick_open) quick_open_window(app, keys);
  if (app.pending_close) close_tab_dialog(app);
  if (app.pending_overwrite) changed_file_dialog(app);
  if (app.show_quit_dialog) quit_dialog(app);
  result.close_window = std::exchange(app.close_window, false);
  result.animate = code_view_pulling(CENTRAL_AREA);
  return result;
}

}  // namespace gui

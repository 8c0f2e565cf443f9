#pragma once
// A headless ImGui context for frame tests: the null backends, the real
// fonts, a fixed display size, and helpers that queue input events the way
// the window shell does.
#include <gtest/gtest.h>

#include "gui/views/fonts/fonts.hpp"
#include "imgui.h"
#include "imgui_impl_null.h"

namespace gui::testing {

class ImGuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(1100, 720);
    ImGui_ImplNull_Init();
    fonts = load_fonts(*io.Fonts);
  }
  void TearDown() override {
    ImGui_ImplNull_Shutdown();
    ImGui::DestroyContext();
  }

  // Runs one frame around `body`, at 60 frames a second.
  template <typename Body>
  void frame(Body&& body) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplNull_NewFrame();
    io.DisplaySize = ImVec2(1100, 720);  // the null backend sets its own
    ImGui::NewFrame();
    body();
    ImGui::Render();
  }

  static void key(ImGuiKey key, bool down) { ImGui::GetIO().AddKeyEvent(key, down); }
  // A press and release of `k` with the given modifiers, as one burst of events.
  static void press(ImGuiKey k, ImGuiKeyChord mods = 0) {
    if (mods & ImGuiMod_Ctrl) key(ImGuiMod_Ctrl, true), key(ImGuiKey_LeftCtrl, true);
    if (mods & ImGuiMod_Shift) key(ImGuiMod_Shift, true), key(ImGuiKey_LeftShift, true);
    key(k, true);
    key(k, false);
    if (mods & ImGuiMod_Shift) key(ImGuiMod_Shift, false), key(ImGuiKey_LeftShift, false);
    if (mods & ImGuiMod_Ctrl) key(ImGuiMod_Ctrl, false), key(ImGuiKey_LeftCtrl, false);
  }
  static void type(const char* utf8) { ImGui::GetIO().AddInputCharactersUTF8(utf8); }
  static void mouse_move(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
  static void mouse_button(int button, bool down) { ImGui::GetIO().AddMouseButtonEvent(button, down); }

  Fonts fonts;
};

}  // namespace gui::testing

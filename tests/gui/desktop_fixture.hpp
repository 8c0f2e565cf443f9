#pragma once
// Frame tests of the whole desktop window: a DesktopApp on a scratch
// workspace, driven through `update` by queued input, with helpers that find
// where the panels and floating windows put their items.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "gui/state/desktop_app.hpp"
#include "gui/views/frame.hpp"
#include "gui/views/style.hpp"
#include "imgui_fixture.hpp"
#include "imgui_internal.h"
#include "state/workspace.hpp"

namespace gui::testing {

class DesktopFixture : public ImGuiFixture {
 protected:
  void SetUp() override {
    ImGuiFixture::SetUp();
    apply_style(ImGui::GetStyle());
  }
  void start(std::optional<std::filesystem::path> path) { app.emplace(std::move(path)); }
  void start() { start(ws.path()); }

  // Runs frames until ImGui has taken every queued event, and at least two
  // (windows that size themselves show on their second frame). `probe` runs
  // after `update` inside each frame.
  FrameResult step(bool close_requested = false, const std::function<void()>& probe = {}) {
    FrameResult total;
    // One more frame after the queue is empty: what a click changed shows.
    for (int i = 0, settled = 0; i < 200 && settled < 2; ++i) {
      frame([&] {
        const FrameResult r = update(*app, fonts, close_requested && i == 0);
        total.cancel_close |= r.cancel_close;
        total.close_window |= r.close_window;
        if (probe) probe();
      });
      if (ImGui::GetCurrentContext()->InputEventsQueue.Size == 0) ++settled;
    }
    return total;
  }

  FrameResult chord(ImGuiKey k, const std::function<void()>& probe = {}) {
    press(k, ImGuiMod_Ctrl);
    return step(false, probe);
  }

  FrameResult click(ImVec2 at) {
    mouse_move(at.x, at.y);
    mouse_button(0, true);
    mouse_button(0, false);
    return step();
  }

  // The window (or child window) whose name starts with `prefix`, if it was
  // drawn in the last frame.
  static ImGuiWindow* shown(std::string_view prefix) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::string_view(w->Name).starts_with(prefix) && w->Active) return w;
    return nullptr;
  }

  // Text width in the interface font at `size`, measured in a frame of the
  // window like any other (an empty frame would hide its windows).
  float text_width(const char* text, float size = UI_TEXT_SIZE) {
    float w = 0;
    frame([&] {
      update(*app, fonts, false);
      ImGui::PushFont(nullptr, size);
      w = ImGui::CalcTextSize(text).x;
      ImGui::PopFont();
    });
    return w;
  }
  // ImGui's line height is the font size.
  static float line_height(float size = UI_TEXT_SIZE) { return size; }

  // Centre of the label of tab `i`, or of its "✕" button.
  ImVec2 tab(std::size_t i, bool close_button = false) {
    ImGuiWindow* strip = shown("##top_bar/tabs");
    EXPECT_NE(strip, nullptr);
    const float close_w = text_width("✕", 11.0f) + 6.0f;
    float x = strip->Pos.x - strip->Scroll.x;
    for (std::size_t j = 0;; ++j) {
      const Document& doc = app->documents[j];
      std::string name = doc.is_modified() ? "● " : "";
      name += doc.display_name();
      const float w = text_width(name.c_str());
      if (j == i) {
        const float cx = close_button ? x + w + 6.0f + close_w / 2 : x + w / 2;
        return ImVec2(cx, strip->Pos.y + strip->Size.y / 2);
      }
      x += w + 6.0f + close_w + 4.0f;
    }
  }

  // Centre-left of visible row `row` of a list in child window `list` whose
  // rows are in text size `size`, indented by `indent`.
  ImVec2 list_row(const char* list, std::size_t row, float size, float indent = 0.0f) {
    ImGuiWindow* w = shown(list);
    EXPECT_NE(w, nullptr);
    const float h = line_height(size);
    return ImVec2(w->Pos.x + indent + 6.0f, w->Pos.y - w->Scroll.y + static_cast<float>(row) * (h + 4.0f) + h / 2);
  }
  ImVec2 tree_row(std::size_t row, std::size_t depth = 0) {
    return list_row("##explorer/tree", row, UI_TEXT_SIZE, static_cast<float>(depth) * 12.0f + 4.0f);
  }
  ImVec2 result_row(std::size_t row) { return list_row("quick_open/results", row, 13.0f); }

  // Centre of the button `label` in the bottom row of window `title`, whose
  // buttons are `labels` from left to right.
  ImVec2 dialog_button(const char* title, std::initializer_list<const char*> labels, std::string_view label) {
    ImGuiWindow* w = shown(title);
    EXPECT_NE(w, nullptr) << title;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame_h = line_height() + style.FramePadding.y * 2;
    float x = w->Pos.x + style.WindowPadding.x;
    for (const char* l : labels) {
      const float bw = text_width(l) + style.FramePadding.x * 2;
      if (label == l) return ImVec2(x + bw / 2, w->Pos.y + w->Size.y - style.WindowPadding.y - frame_h / 2);
      x += bw + style.ItemSpacing.x;
    }
    ADD_FAILURE() << "no button " << label;
    return {};
  }

  Workspace ws;
  std::optional<DesktopApp> app;
};

}  // namespace gui::testing

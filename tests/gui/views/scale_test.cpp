// The window at a content scale: the same frame as at scale 1, every length
// and every text size multiplied by the scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "gui/state/desktop_app.hpp"
#include "gui/views/fonts/fonts.hpp"
#include "gui/views/frame.hpp"
#include "gui/views/style.hpp"
#include "imgui.h"
#include "imgui_impl_null.h"
#include "imgui_internal.h"
#include "../state/workspace.hpp"

namespace gui::testing {
namespace {

struct Rect {
  float x, y, w, h;
};

// The windows of the last frame by name, in pixels.
using Windows = std::map<std::string, Rect>;

// A headless window of 1100 × 720 points at a content scale.
class ScaledWindow {
 public:
  ScaledWindow(const Workspace& ws, float scale) : scale_(scale) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui_ImplNull_Init();
    fonts = load_fonts(*io.Fonts);
    apply_style(ImGui::GetStyle(), scale);
    app.emplace(ws.path());
  }
  ~ScaledWindow() {
    ImGui_ImplNull_Shutdown();
    ImGui::DestroyContext();
  }

  // What the window shell does on a move to a screen of another scale.
  void rescale(float scale) {
    scale_ = scale;
    set_content_scale(scale);
  }

  // Frames until the queued input is taken, and two more (windows that size
  // themselves show on their second frame).
  void step() {
    for (int i = 0, settled = 0; i < 100 && settled < 3; ++i) {
      ImGuiIO& io = ImGui::GetIO();
      io.DeltaTime = 1.0f / 60.0f;
      ImGui_ImplNull_NewFrame();
      io.DisplaySize = ImVec2(std::floor(1100.0f * scale_), std::floor(720.0f * scale_));
      ImGui::NewFrame();
      update(*app, fonts, false);
      ImGui::Render();
      if (ImGui::GetCurrentContext()->InputEventsQueue.Size == 0) ++settled;
    }
  }

  Windows windows() const {
    Windows shown;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->Active) shown[w->Name] = {w->Pos.x, w->Pos.y, w->Size.x, w->Size.y};
    return shown;
  }

  static ImGuiWindow* window(std::string_view prefix) {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (std::string_view(w->Name).starts_with(prefix) && w->Active) return w;
    return nullptr;
  }

  std::optional<DesktopApp> app;
  Fonts fonts;

 private:
  float scale_;
};

// A length at scale `s` agrees with `s` times its length at scale 1, give or
// take what text measured at another size brings (glyph advances are whole
// pixels at each size).
void expect_scaled(float at_one, float at_s, float s, const std::string& what) {
  const float want = at_one * s;
  EXPECT_NEAR(at_s, want, std::max(2.0f * s, 0.04f * want)) << what << " at scale " << s;
}

// The bounding box of the vertices drawn in `colour` in the window's draw list.
std::optional<ImRect> ink(const ImGuiWindow* w, ImU32 colour) {
  std::optional<ImRect> box;
  for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
    if (v.col != colour) continue;
    if (!box) box = ImRect(v.pos, v.pos);
    box->Add(v.pos);
  }
  return box;
}

struct State {
  const char* name;
  void (*make)(DesktopApp&, const Workspace&);
};

const State STATES[] = {
    {"welcome", [](DesktopApp&, const Workspace&) {}},
    {"document", [](DesktopApp& app, const Workspace& ws) { app.open_file(ws / "src/main.c"); }},
    {"quick open",
     [](DesktopApp& app, const Workspace& ws) {
       app.open_file(ws / "src/main.c");
       app.quick_open = QuickOpen{};
     }},
    {"close-tab dialog",
     [](DesktopApp& app, const Workspace& ws) {
       app.open_file(ws / "notes.txt");
       retype(app.documents[0], "mudado");
       app.close_tab(0);
     }},
    {"quit dialog",
     [](DesktopApp& app, const Workspace& ws) {
       app.open_file(ws / "notes.txt");
       retype(app.documents[0], "mudado");
       app.request_quit();
     }},
};

class ScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws.write("src/main.c", "int alpha;\nint beta = alpha;\n");
    ws.write("notes.txt", "Mg\n");
  }

  Windows windows_in(const State& state, float scale) {
    ScaledWindow window(ws, scale);
    state.make(*window.app, ws);
    window.step();
    return window.windows();
  }

  Workspace ws;
};

TEST_F(ScaleTest, EveryWindowIsPlacedAndSizedInPoints) {
  for (const State& state : STATES) {
    const Windows at_one = windows_in(state, 1.0f);
    for (float s : {1.25f, 1.5f, 2.0f}) {
      const Windows at_s = windows_in(state, s);
      ASSERT_EQ(at_s.size(), at_one.size()) << state.name << " at scale " << s;
      for (const auto& [name, r] : at_one) {
        const auto found = at_s.find(name);
        ASSERT_NE(found, at_s.end()) << name;
        const Rect& q = found->second;
        const std::string what = std::string(state.name) + ": " + name;
        expect_scaled(r.x, q.x, s, what + " x");
        expect_scaled(r.y, q.y, s, what + " y");
        expect_scaled(r.w, q.w, s, what + " width");
        expect_scaled(r.h, q.h, s, what + " height");
      }
    }
  }
}

TEST_F(ScaleTest, CodeTextLineNumbersAndGutterGrowWithTheScale) {
  const ImU32 text = IM_COL32(192, 197, 206, 255);  // plain text's colour
  const ImU32 number = IM_COL32(110, 120, 140, 255);
  const ImU32 gutter = IM_COL32(30, 34, 43, 255);
  std::optional<ImRect> at_one[3];
  float code_x_at_one = 0.0f;
  for (float s : {1.0f, 1.5f, 2.0f}) {
    ScaledWindow window(ws, s);
    window.app->open_file(ws / "notes.txt");
    window.step();
    const ImGuiWindow* code = ScaledWindow::window("##central/##code");
    ASSERT_NE(code, nullptr);
    const std::optional<ImRect> boxes[3] = {ink(code, text), ink(code, number), ink(code, gutter)};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(boxes[i]) << i << " at scale " << s;
      if (s == 1.0f) {
        at_one[i] = boxes[i];
        code_x_at_one = code->Pos.x;
        continue;
      }
      const char* what[3] = {"code text", "line number", "gutter"};
      expect_scaled(at_one[i]->GetHeight(), boxes[i]->GetHeight(), s, std::string(what[i]) + " height");
      expect_scaled(at_one[i]->GetWidth(), boxes[i]->GetWidth(), s, std::string(what[i]) + " width");
      expect_scaled(at_one[i]->Min.x - code_x_at_one, boxes[i]->Min.x - code->Pos.x, s, std::string(what[i]) + " left");
    }
    // The code font is the one the text is measured in: the caret lands
    // after the second character when the click is there.
    ImGuiIO& io = ImGui::GetIO();
    const float advance = window.fonts.mono->GetFontBaked(font_pixels(CODE_TEXT_SIZE))->GetCharAdvance('M');
    io.AddMousePosEvent(boxes[0]->Min.x + advance * 1.9f, boxes[0]->GetCenter().y);
    io.AddMouseButtonEvent(0, true);
    io.AddMouseButtonEvent(0, false);
    window.step();
    EXPECT_EQ(window.app->cursor_column, 3u) << "at scale " << s;
  }
}

TEST_F(ScaleTest, AMoveToAnotherScaleKeepsSizesInPointsWithoutCompounding) {
  ScaledWindow window(ws, 1.0f);
  window.app->open_file(ws / "src/main.c");
  window.step();
  ImGuiWindow* explorer = ScaledWindow::window("##explorer");
  ASSERT_NE(explorer, nullptr);
  explorer->Size.x = explorer->SizeFull.x = 300.0f;  // as a drag leaves it
  window.step();

  ImGuiStyle fresh;
  for (float s : {1.5f, 1.25f, 2.0f, 1.0f}) {
    window.rescale(s);
    window.step();
    apply_style(fresh, s);
    const ImGuiStyle& now = ImGui::GetStyle();
    EXPECT_EQ(now.FontScaleDpi, s);
    EXPECT_EQ(now.WindowPadding.x, fresh.WindowPadding.x) << s;
    EXPECT_EQ(now.FramePadding.y, fresh.FramePadding.y) << s;
    EXPECT_EQ(now.ItemSpacing.x, fresh.ItemSpacing.x) << s;
    EXPECT_EQ(now.ScrollbarSize, fresh.ScrollbarSize) << s;
    EXPECT_NEAR(ScaledWindow::window("##explorer")->Size.x, 300.0f * s, 1.0f) << s;
    fresh = ImGuiStyle();
  }
}

}  // namespace
}  // namespace gui::testing

#include "gui/views/wake.hpp"

#include <string>

#include "../desktop_fixture.hpp"
#include "gui/redraw/damage.hpp"

namespace gui::testing {
namespace {

class WakeTest : public DesktopFixture {};

TEST_F(WakeTest, OnlyKeysLetGoNeedJustOneFrame) {
  struct Case {
    const char* what;
    void (*queue)();
    int frames;
  };
  const Case cases[] = {
      {"nothing (a timer)", [] {}, 2},
      {"a key pressed", [] { key(ImGuiKey_B, true); }, 2},
      {"a character", [] { type("a"); }, 2},
      {"a key let go", [] { key(ImGuiKey_A, false); }, 1},
      {"Ctrl let go", [] { key(ImGuiMod_Ctrl, false), key(ImGuiKey_LeftCtrl, false); }, 1},
      {"a key let go and the pointer moved", [] { key(ImGuiKey_A, false), mouse_move(5, 5); }, 2},
  };
  for (const Case& c : cases) {
    // Keys held before, so letting go is news to ImGui.
    key(ImGuiKey_A, true), key(ImGuiMod_Ctrl, true), key(ImGuiKey_LeftCtrl, true);
    for (int i = 0; i < 3; ++i) frame([] {});
    c.queue();
    EXPECT_EQ(frames_for_wake(*ImGui::GetCurrentContext()), c.frames) << c.what;
    for (int i = 0; i < 3; ++i) frame([] {});  // takes the queue
  }
}

// A key costs one drawn frame: the press's wake shows all it changes (a key
// that types a character gets it a frame after the key, ImGui's order; any
// other key in its first frame), and the release's one frame repeats it.
TEST_F(WakeTest, ATypedOrPagingKeyChangesThePictureInOneFrame) {
  std::string code;
  for (int i = 0; i < 400; ++i) code += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  start(ws.write("main.c", code));
  step();
  const auto press_then_release = [&](ImGuiKey k, ImGuiKeyChord mods, const char* text) {
    if (mods & ImGuiMod_Ctrl) key(ImGuiMod_Ctrl, true), key(ImGuiKey_LeftCtrl, true);
    key(k, true);
    if (text) type(text);
    frame([&] { update(*app, fonts, false); });
    const ShownFrame first = copy_frame(*ImGui::GetDrawData());
    frame([&] { update(*app, fonts, false); });
    if (!text) {
      EXPECT_TRUE(same_frame(first, *ImGui::GetDrawData())) << "second frame of " << int(k);
    }
    const ShownFrame pressed = copy_frame(*ImGui::GetDrawData());
    key(k, false);
    if (mods & ImGuiMod_Ctrl) key(ImGuiMod_Ctrl, false), key(ImGuiKey_LeftCtrl, false);
    EXPECT_EQ(frames_for_wake(*ImGui::GetCurrentContext()), 1);
    frame([&] { update(*app, fonts, false); });
    EXPECT_TRUE(same_frame(pressed, *ImGui::GetDrawData())) << "release of " << int(k);
  };
  press_then_release(ImGuiKey_End, ImGuiMod_Ctrl, nullptr);
  press_then_release(ImGuiKey_X, 0, "x");
  press_then_release(ImGuiKey_PageUp, 0, nullptr);
  press_then_release(ImGuiKey_PageDown, 0, nullptr);
  press_then_release(ImGuiKey_DownArrow, 0, nullptr);
  EXPECT_NE(app->documents.at(app->active).text.find('x'), std::string::npos);
}

}  // namespace
}  // namespace gui::testing

/*
 * Checks that a copied ImGui frame compares equal to a redraw of the same text and unequal once
 * one letter changes.
 */
#include "gui/damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "imgui_fixture.hpp"

namespace gui::testing {
namespace {

class DrawDataTest : public ImGuiFixture {};

TEST_F(DrawDataTest, AFrameRepeatingTheShownOneIsTheSame) {
  auto draw = [&](const char* text) {
    frame([&] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::Begin("w");
      ImGui::TextUnformatted(text);
      ImGui::End();
    });
  };
  for (int i = 0; i < 4; ++i) draw("abc");  // a new window takes a few frames to fit
  // ImGui reuses its draw data on the next frame, so the comparison needs a copy taken now.
  const ShownFrame shown = copy_frame(*ImGui::GetDrawData());
  draw("abc");
  EXPECT_TRUE(same_frame(shown, *ImGui::GetDrawData()));
  // Still three glyphs, so the vertices differ in content, not in number.
  draw("abd");
  EXPECT_FALSE(same_frame(shown, *ImGui::GetDrawData()));
}

}  // namespace
}  // namespace gui::testing

#include "gui/damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "imgui_fixture.hpp"

namespace gui::testing {
namespace {

constexpr ImVec4 WHOLE(0, 0, 1100, 720);

// A list of solid quads, each its own two triangles, under one clip rect.
struct Quad {
  float x0, y0, x1, y1;
  ImU32 colour = 0xff00ff00;
};
ShownList list_of(std::initializer_list<Quad> quads, ImVec4 clip = WHOLE) {
  ShownList list;
  for (const Quad& q : quads) {
    const auto base = static_cast<ImDrawIdx>(list.vertices.size());
    for (ImVec2 p : {ImVec2(q.x0, q.y0), ImVec2(q.x1, q.y0), ImVec2(q.x1, q.y1), ImVec2(q.x0, q.y1)}) {
      list.vertices.push_back({p, ImVec2(0, 0), q.colour});
    }
    for (int i : {0, 1, 2, 0, 2, 3}) list.indices.push_back(static_cast<ImDrawIdx>(base + i));
  }
  list.commands.push_back({clip, nullptr, 1, 0, 0, static_cast<unsigned>(list.indices.size()), false});
  return list;
}
ShownFrame frame_of(std::vector<ShownList> lists, ImVec2 size = ImVec2(1100, 720)) {
  return {ImVec2(0, 0), size, ImVec2(1, 1), std::move(lists)};
}

PixelRect meet(PixelRect a, PixelRect b) {
  const PixelRect m{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return m.empty() ? PixelRect{} : m;
}

std::vector<PixelRect> sorted(std::vector<PixelRect> rects) {
  std::ranges::sort(rects, {}, [](const PixelRect& r) { return std::pair(r.y0, r.x0); });
  return rects;
}

TEST(DamageTest, ACutClipRectGivesTheRendererExactlyTheCutScissor) {
  const ImVec4 clips[] = {{10, 20, 300, 400},     {10.6f, 20.4f, 300.7f, 399.5f}, {-15.5f, -3.2f, 50.1f, 60.9f},
                          {0, 0, 1100, 720},      {500, 500, 500, 600},            {1000.25f, 700.75f, 1200, 800}};
  const PixelRect areas[] = {{0, 0, 1100, 720}, {12, 25, 40, 80}, {290, 390, 320, 410}, {600, 600, 700, 700}};
  for (const ImVec2 origin : {ImVec2(0, 0), ImVec2(-30, 12)}) {
    for (const ImVec4& c : clips) {
      const ImVec4 clip(c.x + origin.x, c.y + origin.y, c.z + origin.x, c.w + origin.y);
      for (const PixelRect& area : areas) {
        const PixelRect want = meet(scissor_of(clip, origin, ImVec2(1, 1), 720), area);
        const PixelRect got = scissor_of(clip_within(clip, origin, 720, area), origin, ImVec2(1, 1), 720);
        EXPECT_EQ(got, want) << c.x << "," << c.y << "," << c.z << "," << c.w << " in " << area.x0 << "," << area.y0;
      }
    }
  }
}

TEST(DamageTest, OnlyTheChangedTrianglesAreRedrawn) {
  const ShownFrame shown = frame_of({list_of({{0, 0, 1100, 720, 0xff202020}}),
                                     list_of({{100, 100, 120, 120}, {400, 100, 420, 120}, {100, 600, 120, 620}})});
  EXPECT_FALSE(damage_between(shown, shown).full);
  EXPECT_TRUE(damage_between(shown, shown).rects.empty());

  // A glyph changing colour: its own box and a pixel around it.
  ShownFrame recoloured = shown;
  for (int i = 4; i < 8; ++i) recoloured.lists[1].vertices[i].col = 0xff0000ff;
  Damage d = damage_between(shown, recoloured);
  ASSERT_FALSE(d.full);
  EXPECT_EQ(d.rects, (std::vector<PixelRect>{{399, 99, 421, 121}}));

  // Moving one: where it was and where it is, apart.
  ShownFrame moved = frame_of({shown.lists[0], list_of({{100, 100, 120, 120}, {400, 100, 420, 120}, {700, 300, 720, 320}})});
  d = damage_between(shown, moved);
  ASSERT_FALSE(d.full);
  EXPECT_EQ(sorted(d.rects), (std::vector<PixelRect>{{699, 299, 721, 321}, {99, 599, 121, 621}}));

  // A clip rect that hides a quad removes it from the picture.
  ShownFrame clipped = shown;
  clipped.lists[1].commands[0].clip = ImVec4(0, 0, 1100, 500);
  EXPECT_FALSE(damage_between(shown, clipped).full);
}

TEST(DamageTest, WindowsSwappingPlacesRedrawBoth) {
  const ShownList a = list_of({{100, 100, 200, 200}}), b = list_of({{150, 150, 250, 250, 0xffff0000}});
  const Damage d = damage_between(frame_of({a, b}), frame_of({b, a}));
  ASSERT_FALSE(d.full);
  EXPECT_EQ(d.rects, (std::vector<PixelRect>{{99, 99, 251, 251}}));
  // A popup appearing on top damages its own box.
  const Damage popup = damage_between(frame_of({a}), frame_of({a, b}));
  EXPECT_EQ(popup.rects, (std::vector<PixelRect>{{149, 149, 251, 251}}));
}

TEST(DamageTest, UncertainOrLargeChangesRedrawEverything) {
  const ShownFrame shown = frame_of({list_of({{100, 100, 120, 120}})});
  ShownFrame callback = shown;
  callback.lists[0].commands[0].callback = true;
  ShownFrame bad_index = shown;
  bad_index.lists[0].indices[2] = 99;
  ShownFrame scaled = shown;
  scaled.scale = ImVec2(2, 2);
  const ShownFrame cases[] = {
      frame_of({list_of({{100, 100, 120, 120}})}, ImVec2(1000, 720)),  // resized
      frame_of({list_of({{0, 0, 1000, 600}})}),                         // most of the window
      callback, bad_index, scaled,
  };
  for (const ShownFrame& next : cases) EXPECT_TRUE(damage_between(shown, next).full);
}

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
  const ShownFrame shown = copy_frame(*ImGui::GetDrawData());
  draw("abc");
  EXPECT_TRUE(same_frame(shown, *ImGui::GetDrawData()));
  draw("abd");
  EXPECT_FALSE(same_frame(shown, *ImGui::GetDrawData()));
  const Damage d = damage_between(shown, copy_frame(*ImGui::GetDrawData()));
  ASSERT_FALSE(d.full);
  ASSERT_EQ(d.rects.size(), 1u);
  EXPECT_LT(d.rects[0].area(), 40 * 40);
}

}  // namespace
}  // namespace gui::testing

#include "gui/redraw/draw_cut.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "../imgui_fixture.hpp"
#include "imgui_internal.h"

namespace gui::testing {
namespace {

constexpr int W = 1100, H = 720;
constexpr std::uint64_t SOLID = 1ull << 40;
constexpr ImU32 BASE = IM_COL32(43, 48, 59, 255);

void clear_callback(const ImDrawList*, const ImDrawCmd*) {}

std::uint64_t fold(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001B3ull + (h >> 29); }

// Each pixel as a renderer would leave it, told apart as far as a clear must
// match: a clear, or an opaque triangle of the atlas' white pixel, sets its
// colour; any other triangle folds its corners into what was there.
std::vector<std::uint64_t> paint(const ImDrawData& d, PixelRect area, ImU32 base) {
  std::vector<std::uint64_t> px(std::size_t(W) * H, SOLID | base);
  const ImDrawListSharedData& shared = *ImGui::GetDrawListSharedData();
  auto set = [&](int x, int y, auto&& f) {
    if (x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1) f(px[std::size_t(y) * W + std::size_t(x)]);
  };
  for (const ImDrawList* list : d.CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        EXPECT_EQ(cmd.UserCallback, &clear_callback);
        const SolidClear& c = *static_cast<const SolidClear*>(cmd.UserCallbackData);
        EXPECT_EQ(c.fb_height, H);  // the shell's clear turns the pixels bottom-up with it
        for (int y = c.pixels.y0; y < c.pixels.y1; ++y)
          for (int x = c.pixels.x0; x < c.pixels.x1; ++x) set(x, y, [&](std::uint64_t& p) { p = SOLID | c.colour; });
        continue;
      }
      const PixelRect s = scissor_of(cmd.ClipRect, d.DisplayPos, ImVec2(1, 1), H);
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        ImVec2 c[3];
        bool solid = cmd.TexRef._TexData == shared.FontAtlas->TexData;
        std::uint64_t id = 7;
        for (int k = 0; k < 3; ++k) {
          const ImDrawVert& v = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i) + k])];
          c[k] = v.pos;
          solid = solid && v.uv.x == shared.TexUvWhitePixel.x && v.uv.y == shared.TexUvWhitePixel.y &&
                  (v.col & IM_COL32_A_MASK) == IM_COL32_A_MASK;
          std::uint64_t bytes[3] = {};
          std::memcpy(bytes, &v, sizeof v);
          for (std::uint64_t b : bytes) id = fold(id, b);
        }
        const ImU32 colour = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])].col;
        auto edge = [](ImVec2 a, ImVec2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        for (int y = std::max(s.y0, 0); y < std::min(s.y1, H); ++y) {
          for (int x = std::max(s.x0, 0); x < std::min(s.x1, W); ++x) {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float e0 = edge(c[0], c[1], fx, fy), e1 = edge(c[1], c[2], fx, fy), e2 = edge(c[2], c[0], fx, fy);
            if (!((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))) continue;
            set(x, y, [&](std::uint64_t& p) { p = solid ? SOLID | colour : fold(p, id); });
          }
        }
      }
    }
  }
  return px;
}

int clears_in(const ImDrawData& d) {
  int n = 0;
  for (const ImDrawList* list : d.CmdLists)
    for (const ImDrawCmd& cmd : list->CmdBuffer) n += cmd.UserCallback == &clear_callback;
  return n;
}

class DrawCutTest : public ImGuiFixture {};

// Only opaque, pixel-aligned, one-coloured quads of some size become clears,
// cut to their clip rect and the redrawn area, and those in the colour the
// area starts with are left out where nothing was drawn yet; the picture
// stays the same.
TEST_F(DrawCutTest, OpaqueRectanglesBecomeClearsOfTheSamePixels) {
  frame([] {
    ImDrawList& l = *ImGui::GetForegroundDrawList();
    l.AddRectFilled(ImVec2(700, 10), ImVec2(1000, 200), BASE);                        // already there
    l.AddRectFilled(ImVec2(10, 10), ImVec2(300, 200), IM_COL32(200, 0, 0, 255));     // cleared
    l.AddRectFilled(ImVec2(100, 150), ImVec2(400, 250), BASE);                        // cleared: drawn over
    l.AddText(ImVec2(20, 20), IM_COL32(255, 255, 255, 255), "texto sobre o fundo");
    l.AddRectFilled(ImVec2(50, 50), ImVec2(250, 150), IM_COL32(0, 0, 255, 128));     // see-through
    l.AddRectFilled(ImVec2(100.5f, 100), ImVec2(290, 190), IM_COL32(0, 200, 0, 255));  // between pixels
    l.AddRectFilled(ImVec2(0, 300), ImVec2(20, 310), IM_COL32(9, 9, 9, 255));          // too small to pay
    l.AddRectFilled(ImVec2(320, 10), ImVec2(600, 200), IM_COL32(0, 90, 90, 255), 6.0f);  // rounded
    l.PushClipRect(ImVec2(330, 230), ImVec2(500, 300));
    l.AddRectFilled(ImVec2(320, 220), ImVec2(600, 400), IM_COL32(90, 90, 0, 255));   // cleared within the clip
    l.AddText(ImVec2(340, 240), IM_COL32(0, 0, 0, 255), "recortado");
    l.PopClipRect();
    l.AddRectFilled(ImVec2(700, 500), ImVec2(900, 700), IM_COL32(1, 2, 3, 255));     // cleared where redrawn
  });
  const ImDrawData& data = *ImGui::GetDrawData();
  DrawCut cutter;
  for (PixelRect area : {PixelRect{0, 0, W, H}, PixelRect{200, 100, 420, 300}, PixelRect{650, 450, 800, 720}}) {
    const std::vector<std::uint64_t> want = paint(data, area, BASE);
    EXPECT_EQ(paint(cutter.cut(data, area, H), area, BASE), want);
    const ImDrawData& cut = cutter.cut(data, area, H, clear_callback, BASE);
    EXPECT_EQ(paint(cut, area, BASE), want) << area.x0 << "," << area.y0;
    EXPECT_EQ(clears_in(cut), area.x0 == 0 ? 4 : area.x0 == 200 ? 3 : 1) << area.x0 << "," << area.y0;
    // Without a base colour, the first one is cleared too.
    EXPECT_EQ(clears_in(cutter.cut(data, area, H, clear_callback)), area.x0 == 0 ? 5 : area.x0 == 200 ? 3 : 1);
  }
}

void nearest_callback(const ImDrawList*, const ImDrawCmd*) {}
void linear_callback(const ImDrawList*, const ImDrawCmd*) {}
// A caller's own callback, which may set any filter: taken as linear here.
void own_callback(const ImDrawList*, const ImDrawCmd*) {}

struct Drawn {
  ImDrawVert a, b, c;
  bool nearest;
};

// The triangles as the renderer would draw them, each with the filter in
// effect: linear from the start, switched by the two callbacks.
std::vector<Drawn> drawn(const ImDrawData& d) {
  std::vector<Drawn> out;
  bool nearest = false;
  for (const ImDrawList* list : d.CmdLists) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback == &nearest_callback) nearest = true;
      if (cmd.UserCallback == &linear_callback || cmd.UserCallback == &own_callback) nearest = false;
      if (cmd.UserCallback) continue;
      auto v = [&](unsigned i) { return list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i)])]; };
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) out.push_back({v(i), v(i + 1), v(i + 2), nearest});
    }
  }
  return out;
}

// Nearest sampling equals linear only where each pixel's centre falls on a
// texel's centre: a quad on whole pixels showing whole texels one to one.
// Everything else (a quad between pixels, a texture stretched or shifted by
// part of a texel, lines with their soft edges) keeps the linear filter, and
// the triangles themselves are those drawn without the switch.
TEST_F(DrawCutTest, OnlyQuadsOfWholeTexelsOnWholePixelsSampleNearest) {
  float tw = 0, th = 0;
  struct Case {
    const char* what;
    ImVec2 p0, p1, t0, t1;  // pixels; texels
    bool nearest;
  };
  const Case cases[] = {
      {"one to one", {100, 100}, {110, 120}, {8, 16}, {18, 36}, true},
      {"one to one, flipped", {130, 100}, {140, 120}, {18, 16}, {8, 36}, false},
      {"half a pixel right", {150.5f, 100}, {160.5f, 120}, {8, 16}, {18, 36}, false},
      {"half a texel right", {170, 100}, {180, 120}, {8.5f, 16}, {18.5f, 36}, false},
      {"stretched twice", {190, 100}, {210, 120}, {8, 16}, {18, 36}, false},
      {"shrunk by a texel", {220, 100}, {229, 120}, {8, 16}, {18, 36}, false},
      {"one to one again", {240, 130}, {250, 150}, {30, 40}, {40, 60}, true},
      {"one to one after a callback", {260, 130}, {270, 150}, {30, 40}, {40, 60}, true},
  };
  frame([&] {
    ImDrawList& l = *ImGui::GetForegroundDrawList();
    const ImTextureData& tex = *ImGui::GetIO().Fonts->TexData;
    tw = float(tex.Width);
    th = float(tex.Height);
    for (const Case& c : cases) {
      if (&c == &cases[std::size(cases) - 1]) l.AddCallback(own_callback, nullptr);
      l.PrimReserve(6, 4);
      l.PrimRectUV(c.p0, c.p1, ImVec2(c.t0.x / tw, c.t0.y / th), ImVec2(c.t1.x / tw, c.t1.y / th),
                   IM_COL32(200, 200, 200, 255));
    }
    // ImGui puts glyphs on whole pixels, each at its baked size.
    l.AddText(ImVec2(20.5f, 300), IM_COL32(255, 255, 255, 255), "texto em pixels inteiros");
    l.AddLine(ImVec2(300.5f, 100), ImVec2(300.5f, 140), IM_COL32(255, 255, 255, 255), 1.0f);
    l.AddRectFilled(ImVec2(400, 400), ImVec2(500, 500), IM_COL32(9, 90, 9, 255));
  });
  ASSERT_GT(tw, 0);
  const ImDrawData& data = *ImGui::GetDrawData();
  DrawCut cutter;
  const Samplers samplers{nearest_callback, linear_callback};
  for (PixelRect area : {PixelRect{0, 0, W, H}, PixelRect{145, 90, 420, 340}}) {
    std::vector<Drawn> plain = drawn(cutter.cut(data, area, H, clear_callback, BASE));
    const std::vector<Drawn> switched = drawn(cutter.cut(data, area, H, clear_callback, BASE, &samplers));
    ASSERT_EQ(switched.size(), plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k)
      EXPECT_EQ(std::memcmp(&switched[k], &plain[k], 3 * sizeof(ImDrawVert)), 0) << "triangle " << k;
    for (const Case& c : cases) {
      const bool in_area = c.p0.x >= float(area.x0);
      int seen = 0;
      for (const Drawn& t : switched) {
        if (t.a.pos.x < c.p0.x || t.a.pos.x > c.p1.x || t.a.pos.y < c.p0.y || t.a.pos.y > c.p1.y) continue;
        if (t.a.pos.y > 200) continue;
        ++seen;
        EXPECT_EQ(t.nearest, c.nearest) << c.what;
      }
      EXPECT_EQ(seen, in_area ? 2 : 0) << c.what;
    }
    int nearest_glyphs = 0, linear_glyphs = 0;
    for (const Drawn& t : switched) {
      if (t.a.pos.y >= 300 && t.a.pos.y < 330) nearest_glyphs += t.nearest, linear_glyphs += !t.nearest;
      if (t.a.pos.x >= 299 && t.a.pos.x <= 302 && t.a.pos.y < 150) {
        EXPECT_FALSE(t.nearest) << "a line";
      }
    }
    if (area.x0 == 0) {
      EXPECT_GT(nearest_glyphs, 20);
      EXPECT_EQ(linear_glyphs, 0);
    }
  }
}

}  // namespace
}  // namespace gui::testing

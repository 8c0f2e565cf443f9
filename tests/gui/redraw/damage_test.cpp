#include "gui/redraw/damage.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../desktop_fixture.hpp"
#include "gui/redraw/draw_cut.hpp"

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

// A stand-in for the rasteriser: every pixel whose centre a triangle covers
// folds that triangle (corners, clip, texture) into its value, in drawing
// order. Two frames agree on a pixel only if the same triangles cover it in
// the same order, which is all the damage may rely on.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint64_t> pixels;
  std::uint64_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

std::uint64_t fold(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001B3ull + (h >> 29); }

// Only pixels inside `within` are painted (the others stay as cleared).
Picture paint(const ShownFrame& f, PixelRect within = {0, 0, 1 << 20, 1 << 20}) {
  Picture p{int(f.display_size.x), int(f.display_size.y), {}};
  p.pixels.assign(std::size_t(p.width) * std::size_t(p.height), 1);
  const PixelRect screen = meet({0, 0, p.width, p.height}, within);
  for (const ShownList& list : f.lists) {
    for (const ShownCommand& cmd : list.commands) {
      const PixelRect s = meet(scissor_of(cmd.clip, f.display_pos, f.scale, p.height), screen);
      for (unsigned i = 0; i + 2 < cmd.elem_count; i += 3) {
        ImVec2 c[3];
        std::uint64_t id = fold(std::uint64_t(cmd.texture_id), reinterpret_cast<std::uintptr_t>(cmd.texture_data));
        for (int k = 0; k < 3; ++k) {
          const ImDrawVert& v = list.vertices[cmd.vtx_offset + list.indices[cmd.idx_offset + i + unsigned(k)]];
          c[k] = ImVec2(v.pos.x - f.display_pos.x, v.pos.y - f.display_pos.y);
          std::uint64_t bytes[3] = {};
          std::memcpy(bytes, &v, sizeof v);
          for (std::uint64_t b : bytes) id = fold(id, b);
        }
        auto edge = [](ImVec2 a, ImVec2 b, float x, float y) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        const int x0 = std::max(s.x0, int(std::min({c[0].x, c[1].x, c[2].x}))), x1 = std::min(s.x1, int(std::max({c[0].x, c[1].x, c[2].x})) + 1);
        const int y0 = std::max(s.y0, int(std::min({c[0].y, c[1].y, c[2].y}))), y1 = std::min(s.y1, int(std::max({c[0].y, c[1].y, c[2].y})) + 1);
        for (int y = y0; y < y1; ++y) {
          for (int x = x0; x < x1; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float e0 = edge(c[0], c[1], px, py), e1 = edge(c[1], c[2], px, py), e2 = edge(c[2], c[0], px, py);
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) {
              std::uint64_t& px_value = p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
              px_value = fold(px_value, id);
            }
          }
        }
      }
    }
  }
  return p;
}

// The pixels that differ between the pictures and lie outside the damage.
long missed(const ShownFrame& shown, const ShownFrame& next, const Damage& d) {
  if (d.full) return 0;
  const Picture a = paint(shown), b = paint(next);
  long count = 0;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (a.at(x, y) == b.at(x, y)) continue;
      const bool covered = std::ranges::any_of(d.rects, [&](const PixelRect& r) {
        return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
      });
      if (!covered) ++count;
    }
  }
  return count;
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
  d = damage_between(shown, clipped);
  EXPECT_FALSE(d.full);
  EXPECT_EQ(missed(shown, clipped, d), 0);
}

TEST(DamageTest, TheSameTrianglesInAnotherOrderRedrawWhereTheyOverlap) {
  // A caret under a line highlight, then over it; elsewhere far-off changes
  // that a diff keeping only the ends would fold into one region.
  const Quad far_a{10, 10, 20, 20}, far_b{1000, 600, 1010, 610}, caret{300, 300, 302, 316, 0xffffffff},
      highlight{200, 298, 600, 318, 0xff303030};
  const Quad cases[][4] = {{far_a, caret, highlight, far_b}, {far_a, highlight, caret, far_b}};
  const ShownFrame under = frame_of({list_of({cases[0][0], cases[0][1], cases[0][2], cases[0][3]})});
  const ShownFrame over = frame_of({list_of({cases[1][0], cases[1][1], cases[1][2], cases[1][3]})});
  const Damage d = damage_between(under, over);
  ASSERT_FALSE(d.full);
  EXPECT_FALSE(d.rects.empty());
  EXPECT_EQ(missed(under, over, d), 0);
  EXPECT_EQ(missed(over, under, damage_between(over, under)), 0);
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

TEST(DamageTest, MoreEditsThanTheDiffFollowsStillCoverEveryChange) {
  ShownList dots, recoloured;
  for (int i = 0; i < 700; ++i) {
    const float x = float(i % 70) * 15, y = float(i / 70) * 15;
    const ShownList one = list_of({{x, y, x + 4, y + 4}}), other = list_of({{x, y, x + 4, y + 4, 0xff0000ff}});
    for (ShownList* l : {&dots, &recoloured}) {
      const ShownList& from = l == &dots ? one : (i % 3 ? other : one);
      const auto base = static_cast<ImDrawIdx>(l->vertices.size());
      l->vertices.insert(l->vertices.end(), from.vertices.begin(), from.vertices.end());
      for (ImDrawIdx k : from.indices) l->indices.push_back(static_cast<ImDrawIdx>(base + k));
    }
  }
  for (ShownList* l : {&dots, &recoloured})
    l->commands.push_back({WHOLE, nullptr, 1, 0, 0, static_cast<unsigned>(l->indices.size()), false});
  const ShownFrame a = frame_of({dots}), b = frame_of({recoloured});
  EXPECT_EQ(missed(a, b, damage_between(a, b)), 0);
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

// What a renderer does with the font texture's changes (the null one leaves
// updates pending).
void take_texture_updates(ImDrawData& data) {
  for (ImTextureData* t : *data.Textures) {
    if (t->Status == ImTextureStatus_WantCreate) t->SetTexID(ImTextureID(1));
    if (t->Status == ImTextureStatus_WantDestroy) {
      t->SetTexID(ImTextureID_Invalid);
      t->SetStatus(ImTextureStatus_Destroyed);
    } else {
      t->SetStatus(ImTextureStatus_OK);
    }
  }
}

// Redrawing a rectangle from the cut draw data gives the pixels of the whole
// frame there, from far fewer vertices.
void expect_cut_paints_the_same(const ImDrawData& data, PixelRect area, DrawCut& cutter) {
  const int height = int(data.DisplaySize.y);
  const ShownFrame whole = copy_frame(data), cut = copy_frame(cutter.cut(data, area, height));
  const Picture a = paint(whole, area), b = paint(cut, area);
  long differ = 0;
  for (int y = std::max(area.y0, 0); y < std::min(area.y1, height); ++y)
    for (int x = std::max(area.x0, 0); x < std::min(area.x1, a.width); ++x) differ += a.at(x, y) != b.at(x, y);
  EXPECT_EQ(differ, 0) << area.x0 << "," << area.y0 << " " << area.x1 << "," << area.y1;
  std::size_t whole_vertices = 0, cut_vertices = 0;
  for (const ShownList& l : whole.lists) whole_vertices += l.vertices.size();
  for (const ShownList& l : cut.lists) cut_vertices += l.vertices.size();
  if (area.area() * 16 < long(data.DisplaySize.x * data.DisplaySize.y)) {
    EXPECT_LT(cut_vertices * 4, whole_vertices);
  }
}

// Real frames of the whole window, each checked against the one before it as
// the shell would show them.
class WindowDamageTest : public DesktopFixture {
 protected:
  struct Tally {
    int frames = 0, changed = 0, partial = 0;
    long largest = 0;  // pixels of the largest partial redraw
  };

  // Runs frames until queued input is taken, as `step` does, checking each.
  Tally frames() {
    Tally t;
    DrawCut cutter;  // its draw lists must go before the ImGui context
    for (int i = 0, settled = 0; i < 200 && settled < 2; ++i) {
      frame([&] { update(*app, fonts, false); });
      if (ImGui::GetCurrentContext()->InputEventsQueue.Size == 0) ++settled;
      ShownFrame next = copy_frame(*ImGui::GetDrawData());
      ++t.frames;
      if (has_shown && !same_frame(shown, *ImGui::GetDrawData()) && !textures_changing(*ImGui::GetDrawData())) {
        ++t.changed;
        const Damage d = damage_between(shown, next);
        EXPECT_EQ(missed(shown, next, d), 0) << "frame " << i;
        if (!d.full) {
          for (const PixelRect& r : d.rects) expect_cut_paints_the_same(*ImGui::GetDrawData(), r, cutter);
          ++t.partial;
          long area = 0;
          for (const PixelRect& r : d.rects) area += r.area();
          t.largest = std::max(t.largest, area);
        }
      }
      take_texture_updates(*ImGui::GetDrawData());
      shown = std::move(next);
      has_shown = true;
    }
    return t;
  }

  ShownFrame shown;
  bool has_shown = false;
};

TEST_F(WindowDamageTest, EveryFrameOfAnEditingSessionRedrawsAllItChanges) {
  std::string code;
  for (int i = 0; i < 60; ++i) code += "int value_" + std::to_string(i) + " = " + std::to_string(i * 7) + "; // n\n";
  ws.write("other.c", "void f(void) {}\n");
  start(ws.write("main.c", code));
  frames();

  // Typing, moving and paging in the code; a key costs a small redraw. (Keys
  // that first draw a glyph, the modified marks or a column's digit, change
  // the font texture: a whole redraw.)
  for (int i = 0; i < 10; ++i) {
    type("v");
    frames();
  }
  type("v");
  Tally typed = frames();
  EXPECT_GT(typed.partial, 0);
  EXPECT_LT(typed.largest, 1100 * 720 / 8);
  for (ImGuiKey k : {ImGuiKey_DownArrow, ImGuiKey_End, ImGuiKey_PageDown, ImGuiKey_UpArrow}) {
    press(k);
    frames();
  }
  // Quick open over the code takes the focus and its caret; typing in it,
  // leaving it, and opening a file through it.
  press(ImGuiKey_P, ImGuiMod_Ctrl);
  frames();
  ASSERT_TRUE(app->quick_open);
  type("oth");
  frames();
  press(ImGuiKey_Escape);
  frames();
  press(ImGuiKey_P, ImGuiMod_Ctrl);
  frames();
  type("other");
  frames();
  press(ImGuiKey_Enter);
  frames();
  EXPECT_EQ(app->documents.at(app->active).display_name(), "other.c");
  // The pointer over the panels and a click in the code.
  for (ImVec2 at : {ImVec2(60, 120), ImVec2(60, 140), ImVec2(600, 300)}) {
    mouse_move(at.x, at.y);
    frames();
  }
  mouse_button(0, true);
  mouse_button(0, false);
  frames();
}

}  // namespace
}  // namespace gui::testing

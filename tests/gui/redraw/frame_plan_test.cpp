#include "gui/redraw/frame_plan.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "imgui_internal.h"

namespace gui {
namespace {

// A solid quad, two triangles, in display pixels.
struct Quad {
  float x0, y0, x1, y1;
  ImU32 colour = IM_COL32(0, 255, 0, 255);
};

// Draw data as ImGui hands it to the window: one list of quads under a clip
// rect of the whole display, and the font texture, settled unless told.
class Frame {
 public:
  explicit Frame(std::initializer_list<Quad> quads, ImVec2 size = ImVec2(1100, 720),
                 ImTextureStatus texture = ImTextureStatus_OK) {
    for (const Quad& q : quads) {
      const auto base = static_cast<ImDrawIdx>(list_->VtxBuffer.Size);
      for (ImVec2 p : {ImVec2(q.x0, q.y0), ImVec2(q.x1, q.y0), ImVec2(q.x1, q.y1), ImVec2(q.x0, q.y1)})
        list_->VtxBuffer.push_back({p, ImVec2(0, 0), q.colour});
      for (int i : {0, 1, 2, 0, 2, 3}) list_->IdxBuffer.push_back(static_cast<ImDrawIdx>(base + i));
    }
    ImDrawCmd cmd;
    cmd.ClipRect = ImVec4(0, 0, size.x, size.y);
    cmd.ElemCount = static_cast<unsigned>(list_->IdxBuffer.Size);
    list_->CmdBuffer.push_back(cmd);
    texture_.Status = texture;
    textures_.push_back(&texture_);
    data_.Valid = true;
    data_.CmdLists.push_back(list_.get());
    data_.DisplaySize = size;
    data_.FramebufferScale = ImVec2(1, 1);
    data_.Textures = &textures_;
  }
  const ImDrawData& data() const { return data_; }

 private:
  ImDrawListSharedData shared_;
  std::unique_ptr<ImDrawList> list_ = std::make_unique<ImDrawList>(&shared_);
  ImTextureData texture_;
  ImVector<ImTextureData*> textures_;
  ImDrawData data_;
};

const Frame& text_frame() {
  static const Frame f({{10, 10, 200, 30}, {10, 40, 300, 60}});
  return f;
}
// text_frame with one character's worth changed on its second line.
const Frame& typed_frame() {
  static const Frame f({{10, 10, 200, 30}, {10, 40, 300, 60}, {300, 40, 308, 60}});
  return f;
}

// A window that has shown text_frame, settled (drawn, then copied whole once).
ShownScreen settled(bool copying) {
  ShownScreen screen;
  screen.copying = copying;
  plan_frame(screen, text_frame().data());
  plan_frame(screen, text_frame().data());
  return screen;
}

TEST(FramePlanTest, TheFirstFrameIsWholeAndSwappedThenWholeOnceMoreIntoTheNewBackBuffer) {
  for (bool copying : {true, false}) {
    SCOPED_TRACE(copying);
    ShownScreen screen;
    screen.copying = copying;
    FramePlan plan = plan_frame(screen, text_frame().data());
    EXPECT_EQ(plan.showing, Showing::whole);
    EXPECT_TRUE(plan.swap);
    EXPECT_EQ(plan.width, 1100);
    EXPECT_EQ(plan.height, 720);
    EXPECT_FALSE(screen.exposed);
    // The back buffer after the swap holds nothing known.
    plan = plan_frame(screen, text_frame().data());
    EXPECT_EQ(plan.showing, Showing::whole);
    EXPECT_EQ(plan.swap, !copying);
    EXPECT_EQ(plan_frame(screen, text_frame().data()).showing, Showing::skip);
  }
}

TEST(FramePlanTest, AMinimisedWindowShowsNothingAndKeepsWhatItKnows) {
  ShownScreen screen = settled(true);
  screen.exposed = true;
  const Frame minimised({{10, 10, 200, 30}}, ImVec2(0, 0));
  EXPECT_EQ(plan_frame(screen, minimised.data()).showing, Showing::skip);
  EXPECT_TRUE(screen.exposed);
  EXPECT_EQ(screen.width, 1100);
}

TEST(FramePlanTest, AChangeRedrawsAndCopiesOnlyItsRectangle) {
  ShownScreen screen = settled(true);
  const FramePlan plan = plan_frame(screen, typed_frame().data());
  ASSERT_EQ(plan.showing, Showing::rects);
  EXPECT_FALSE(plan.swap);
  ASSERT_EQ(plan.rects.size(), 1u);
  const PixelRect& r = plan.rects[0];
  EXPECT_TRUE(r.x0 <= 300 && r.y0 <= 40 && r.x1 >= 308 && r.y1 >= 60);
  EXPECT_LT(r.area(), 100 * 100);
  // What was shown is now the typed frame.
  EXPECT_EQ(plan_frame(screen, typed_frame().data()).showing, Showing::skip);
}

// Where parts cannot be shown, a swap shows the whole back buffer: a frame
// drawn only in part would show stale pixels elsewhere.
TEST(FramePlanTest, WithoutTheCopyEveryChangeIsWholeAndSwapped) {
  ShownScreen screen = settled(false);
  const FramePlan plan = plan_frame(screen, typed_frame().data());
  EXPECT_EQ(plan.showing, Showing::whole);
  EXPECT_TRUE(plan.swap);
  EXPECT_EQ(plan_frame(screen, typed_frame().data()).showing, Showing::skip);
}

TEST(FramePlanTest, AResizeIsSwappedAndTheFrameAfterItDrawnWhole) {
  ShownScreen screen = settled(true);
  const Frame larger({{10, 10, 200, 30}, {10, 40, 300, 60}}, ImVec2(1200, 800));
  FramePlan plan = plan_frame(screen, larger.data());
  EXPECT_EQ(plan.showing, Showing::whole);
  EXPECT_TRUE(plan.swap);
  EXPECT_EQ(plan.width, 1200);
  // The same picture again, into the back buffer the swap left unknown.
  plan = plan_frame(screen, larger.data());
  EXPECT_EQ(plan.showing, Showing::whole);
  EXPECT_FALSE(plan.swap);
  EXPECT_EQ(plan_frame(screen, larger.data()).showing, Showing::skip);
}

TEST(FramePlanTest, AnExposedWindowIsRedrawnWholeThoughNothingChanged) {
  ShownScreen screen = settled(true);
  screen.exposed = true;
  const FramePlan plan = plan_frame(screen, text_frame().data());
  EXPECT_EQ(plan.showing, Showing::whole);
  EXPECT_FALSE(plan.swap);
  EXPECT_FALSE(screen.exposed);
  EXPECT_EQ(plan_frame(screen, text_frame().data()).showing, Showing::skip);
}

// A texture about to change can change pixels with the same draw data.
TEST(FramePlanTest, AChangingTextureRedrawsWhole) {
  ShownScreen screen = settled(true);
  const Frame updating({{10, 10, 200, 30}, {10, 40, 300, 60}}, ImVec2(1100, 720), ImTextureStatus_WantUpdates);
  EXPECT_EQ(plan_frame(screen, updating.data()).showing, Showing::whole);
}

// Nothing to draw, but the next frame is compared with this one.
TEST(FramePlanTest, AChangeOutsideTheWindowShowsNothingButIsRemembered) {
  ShownScreen screen = settled(true);
  const Frame outside({{10, 10, 200, 30}, {10, 40, 300, 60}, {2000, 40, 2100, 60}});
  EXPECT_EQ(plan_frame(screen, outside.data()).showing, Showing::skip);
  EXPECT_TRUE(same_frame(screen.shown, outside.data()));
}

}  // namespace
}  // namespace gui

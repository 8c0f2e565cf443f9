#pragma once
// The part of a frame's draw data that may draw inside one rectangle, for
// redrawing just that rectangle: software rasterisers pay for every vertex
// sent, even where the scissor then drops its triangle.
#include <memory>
#include <vector>

#include "gui/damage.hpp"
#include "imgui.h"

namespace gui {

// Its draw lists belong to the current ImGui context: it must be destroyed
// before the context is.
class DrawCut {
 public:
  // The commands of `data` clipped to `area` (their clip rects cut to it,
  // as clip_within does) with only the triangles that may touch it; valid
  // until the next call.
  ImDrawData& cut(const ImDrawData& data, PixelRect area, int fb_height);

 private:
  std::vector<std::unique_ptr<ImDrawList>> lists_;  // reused between calls
  ImDrawData data_;
};

}  // namespace gui

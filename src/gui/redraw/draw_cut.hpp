#pragma once
// The part of a frame's draw data that may draw inside one rectangle, for
// redrawing just that rectangle: software rasterisers pay for every vertex
// sent, even where the scissor then drops its triangle.
#include <deque>
#include <memory>
#include <vector>

#include "gui/redraw/damage.hpp"
#include "imgui.h"

namespace gui {

// An opaque rectangle of one colour, to be filled by clearing its pixels:
// a software rasteriser clears several times faster than it shades. The
// pixels are those the two triangles it replaces would have covered.
struct SolidClear {
  PixelRect pixels;  // framebuffer pixels, top-down
  ImU32 colour = 0;  // IM_COL32 order, alpha 255
  int fb_height = 0;  // of the framebuffer drawn, for turning `pixels` bottom-up
};

// The renderer's callbacks that switch its texture filter, for the commands
// between them.
struct Samplers {
  ImDrawCallback nearest = nullptr, linear = nullptr;
};

// Its draw lists belong to the current ImGui context: it must be destroyed
// before the context is.
class DrawCut {
 public:
  // Rectangles smaller than this are drawn as they are: a clear has its own fixed cost.
  static constexpr long MIN_CLEAR_PIXELS = 4096;

  // The commands of `data` clipped to `area` (their clip rects cut to it,
  // as clip_within does) with only the triangles that may touch it; valid
  // until the next call. With `clear`, every opaque, pixel-aligned,
  // one-coloured rectangle of at least MIN_CLEAR_PIXELS in view becomes a
  // command calling `clear` with a SolidClear as its UserCallbackData. One
  // in `base`, the opaque colour the caller fills the area with before
  // drawing, is dropped where nothing was drawn before it. With `samplers`,
  // quads that show whole texels one to one on whole pixels (glyphs) are
  // drawn with nearest sampling, which gives the same pixels for less work
  // under a software rasteriser, and everything else with linear, the
  // renderer's own filter.
  ImDrawData& cut(const ImDrawData& data, PixelRect area, int fb_height, ImDrawCallback clear = nullptr,
                  ImU32 base = 0, const Samplers* samplers = nullptr);

 private:
  std::vector<std::unique_ptr<ImDrawList>> lists_;  // reused between calls
  std::deque<SolidClear> clears_;                   // stable addresses for the callbacks
  std::vector<PixelRect> drawn_;
  ImDrawData data_;
};

}  // namespace gui

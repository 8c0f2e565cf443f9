#pragma once
// How the window puts each frame on screen: not at all when it repeats the
// one shown, whole, or only its changed rectangles; by a swap or, where the
// window system can show part of the back buffer, by copying what was drawn.
// Decided here from the draw data and what the window remembers, with no GL
// call, so each case is tested without a display.
#include <vector>

#include "gui/redraw/damage.hpp"
#include "imgui.h"

namespace gui {

// What the window remembers of the frames it showed.
struct ShownScreen {
  ShownFrame shown, next;  // next: buffers reused for the frame being planned
  int width = 0, height = 0;  // framebuffer pixels of the frame shown; none yet, so the first is a resize
  bool swapped = false;       // the back buffer holds nothing known
  bool exposed = true;        // the window system lost the window's pixels (first map, uncover)
  bool copying = false;       // parts of the back buffer can be shown without a swap
};

enum class Showing { skip, whole, rects };

struct FramePlan {
  Showing showing = Showing::skip;
  std::vector<PixelRect> rects;  // with Showing::rects: the framebuffer pixels to redraw and show
  bool swap = false;             // shown by swapping buffers rather than by copying what was drawn
  int width = 0, height = 0;     // framebuffer pixels
};

// The plan for `data`, recording it in `screen` as the frame shown; `screen`
// is all it changes.
FramePlan plan_frame(ShownScreen& screen, const ImDrawData& data);

}  // namespace gui

#include "gui/redraw/frame_plan.hpp"

#include <utility>

namespace gui {

FramePlan plan_frame(ShownScreen& screen, const ImDrawData& data) {
  FramePlan plan;
  // The size the frame was made for, which the platform layer keeps from the
  // window's resize events: asking the window system is a round trip per frame.
  plan.width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
  plan.height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
  if (plan.width <= 0 || plan.height <= 0) return plan;  // minimised
  const bool resized = plan.width != screen.width || plan.height != screen.height;
  screen.width = plan.width;
  screen.height = plan.height;
  const bool full = resized || screen.swapped || screen.exposed || textures_changing(data);
  if (!full && same_frame(screen.shown, data)) return plan;
  copy_frame(data, screen.next);
  // Without the copy every shown frame is a swap, which shows the whole back buffer.
  Damage damage = full || !screen.copying ? Damage{} : damage_between(screen.shown, screen.next);
  std::swap(screen.shown, screen.next);
  screen.exposed = false;
  if (!damage.full && damage.rects.empty()) return plan;  // a change that draws no pixel

  plan.showing = damage.full ? Showing::whole : Showing::rects;
  plan.rects = std::move(damage.rects);
  // The driver learns a new window size only at a swap: until then the back
  // buffer keeps the old one and a copy of the new size fails. So a resized
  // frame is swapped, and the next one drawn whole into the new back buffer.
  plan.swap = !screen.copying || resized;
  screen.swapped = resized;
  return plan;
}

}  // namespace gui

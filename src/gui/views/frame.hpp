#pragma once
// One frame of the desktop program: the shortcuts, the close guard, the
// panels and the floating windows, in that order.
#include "gui/state/desktop_app.hpp"
#include "gui/views/fonts/fonts.hpp"

namespace gui {

struct FrameResult {
  bool cancel_close = false;  // the window's close request of this frame must not go through
  bool close_window = false;  // ask the window to close (the request comes back on a later frame)
  bool animate = false;       // the picture moves without input (a held drag scrolls): draw again soon
};

// Runs between ImGui::NewFrame and ImGui::Render. `close_requested`: the
// window was asked to close since the last frame.
FrameResult update(DesktopApp& app, const Fonts& fonts, bool close_requested);

}  // namespace gui

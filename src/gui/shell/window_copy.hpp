#pragma once
// Showing part of the back buffer without a swap, where the window system
// offers it (X11 with GLX_MESA_copy_sub_buffer): the back buffer then keeps
// the picture between frames, so a frame draws and sends only what changed.
#include "gui/redraw/damage.hpp"

struct GLFWwindow;

namespace gui {

class WindowCopy {
 public:
  // False where the window system lacks the call.
  bool load(GLFWwindow* window);
  // Shows `area` of the back buffer in the window.
  void show(PixelRect area, int fb_height) const;

 private:
  void (*copy_)(void*, unsigned long, int, int, int, int) = nullptr;
  void* display_ = nullptr;
  unsigned long drawable_ = 0;
};

}  // namespace gui

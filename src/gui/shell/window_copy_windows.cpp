#include "gui/shell/window_copy.hpp"

namespace gui {

// Windows offers no way here to show part of the back buffer: every drawn
// frame is swapped whole.
bool WindowCopy::load(GLFWwindow*) { return false; }

void WindowCopy::show(PixelRect, int) const {}

}  // namespace gui

/*
 * Looks up the GLX call that copies part of the back buffer, along with the window's X11 handles,
 * and uses them to show one rectangle. show calls copy_ unchecked, so load must have returned true
 * first.
 */
#include "gui/shell/window_copy.hpp"

#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace gui {

bool WindowCopy::load(GLFWwindow* window) {
  if (!glfwExtensionSupported("GLX_MESA_copy_sub_buffer")) return false;
  copy_ = reinterpret_cast<decltype(copy_)>(glfwGetProcAddress("glXCopySubBufferMESA"));
  display_ = glfwGetX11Display();
  drawable_ = glfwGetGLXWindow(window);
  return copy_ && display_ && drawable_;
}

void WindowCopy::show(PixelRect area, int fb_height) const {
  // GL rows count from the bottom.
  copy_(display_, drawable_, area.x0, fb_height - area.y1, area.x1 - area.x0, area.y1 - area.y0);
}

}  // namespace gui

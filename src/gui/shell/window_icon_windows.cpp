/*
 * Wraps each icon's pixels in a GLFWimage and hands GLFW the list; GLFW copies the pixels before
 * the call returns.
 */
#include "gui/shell/window_icon.hpp"

#include <GLFW/glfw3.h>

#include <vector>

namespace gui {

void set_window_icon(GLFWwindow* window) {
  std::vector<GLFWimage> images;
  for (const IconImage& icon : window_icon_images())
    images.push_back(GLFWimage{icon.size, icon.size, const_cast<unsigned char*>(icon.rgba)});
  glfwSetWindowIcon(window, static_cast<int>(images.size()), images.data());
}

}  // namespace gui

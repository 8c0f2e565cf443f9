#include "gui/redraw/software_renderer.hpp"

namespace gui {

std::optional<std::string_view> rasterizer_threads(const char* user_value) {
  if (user_value != nullptr) return std::nullopt;
  // Drawing on the calling thread: no hand-over per frame.
  return "0";
}

bool software_rasterizer(std::string_view gl_renderer) {
  return gl_renderer.starts_with("llvmpipe") || gl_renderer.starts_with("softpipe");
}

}  // namespace gui

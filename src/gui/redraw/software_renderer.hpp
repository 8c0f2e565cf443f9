#pragma once
// How Mesa's software OpenGL is used when the user has not said. Its
// rasterizer hands every frame to one thread per core by default; the code
// field's frames are small (a caret, a line), and the hand-over then costs
// more than the drawing, while a whole window still draws in a few
// milliseconds on the calling thread. The choice has to be in the
// environment before the GL library starts its rasterizer, that is before
// the window system is opened; it is inert for any other driver.
#include <optional>
#include <string_view>

namespace gui {

// The variable llvmpipe reads its thread count from, once, at start-up.
inline constexpr const char* RASTERIZER_THREADS_VARIABLE = "LP_NUM_THREADS";

// The value to set, given the user's own (null when unset): nothing when
// the user set it, whatever its value.
std::optional<std::string_view> rasterizer_threads(const char* user_value);

// Whether GL_RENDERER names one of Mesa's software rasterisers, which pay
// per pixel for what a GPU does for nothing (a linear texture filter).
bool software_rasterizer(std::string_view gl_renderer);

}  // namespace gui

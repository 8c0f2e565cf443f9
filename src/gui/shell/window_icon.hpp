#pragma once
// The program's icon for its window on Windows, where a window shows none
// unless given one. The pixels are drawn at build time, from the same
// shapes as the icon in the program's resources.
#include <cstdint>
#include <span>

struct GLFWwindow;

namespace gui {

struct IconImage {
  int size;                 // width and height
  const std::uint8_t* rgba; // straight RGBA, top row first
};

// Every size drawn, smallest first.
std::span<const IconImage> window_icon_images();

// Gives the window all sizes; the system picks those it shows.
void set_window_icon(GLFWwindow* window);

}  // namespace gui

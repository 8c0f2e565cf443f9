#pragma once
// The window's picture kept in an offscreen framebuffer: after a swap the
// window's back buffer holds nothing usable, so a frame that redraws only
// what changed draws here and copies the whole picture to the window.
#include "gui/damage.hpp"

namespace gui {

class Offscreen {
 public:
  Offscreen() = default;
  Offscreen(const Offscreen&) = delete;
  Offscreen& operator=(const Offscreen&) = delete;
  ~Offscreen();

  // Looks up the framebuffer calls; false where the context lacks them.
  bool load();
  // Makes the buffer `width` × `height`; true when it was (re)made, its
  // pixels then being undefined.
  bool resize(int width, int height);
  // Draws into the buffer from now on.
  void bind();
  // Copies the buffer to the window's back buffer.
  void present();

 private:
  unsigned framebuffer_ = 0, texture_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace gui

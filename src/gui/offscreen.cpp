/*
 * Draws into a texture attached to a framebuffer object and blits that picture to the window. The
 * GL calls go through file-wide pointers that load fills, so it must succeed, with a context
 * current, before resize, bind or present runs. A frame then goes resize, bind, drawing, present,
 * and ends with framebuffer 0 bound.
 */
#include "gui/offscreen.hpp"

#define GLFW_INCLUDE_GLEXT
#include <GLFW/glfw3.h>

namespace gui {
namespace {

PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture_2d;
PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
PFNGLBLITFRAMEBUFFERPROC blit_framebuffer;

template <typename F>
bool find(F& f, const char* name) {
  f = reinterpret_cast<F>(glfwGetProcAddress(name));
  return f != nullptr;
}

}  // namespace

// A nonzero framebuffer_ means resize ran, so the delete pointer is loaded; the context must still
// be current here.
Offscreen::~Offscreen() {
  if (framebuffer_) delete_framebuffers(1, &framebuffer_);
  if (texture_) glDeleteTextures(1, &texture_);
}

bool Offscreen::load() {
  // The chain stops at the first name not found, leaving the later pointers null.
  return find(gen_framebuffers, "glGenFramebuffers") && find(delete_framebuffers, "glDeleteFramebuffers") &&
         find(bind_framebuffer, "glBindFramebuffer") && find(framebuffer_texture_2d, "glFramebufferTexture2D") &&
         find(check_framebuffer_status, "glCheckFramebufferStatus") && find(blit_framebuffer, "glBlitFramebuffer");
}

bool Offscreen::resize(int width, int height) {
  // An unchanged size keeps the pixels, which partial redraws rely on.
  if (framebuffer_ && width == width_ && height == height_) return false;
  if (!framebuffer_) gen_framebuffers(1, &framebuffer_);
  if (!texture_) glGenTextures(1, &texture_);
  // The caller's texture binding is put back after the upload.
  GLint last_texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, GLuint(last_texture));
  bind_framebuffer(GL_FRAMEBUFFER, framebuffer_);
  framebuffer_texture_2d(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  bind_framebuffer(GL_FRAMEBUFFER, 0);
  width_ = width;
  height_ = height;
  return true;
}

void Offscreen::bind() { bind_framebuffer(GL_FRAMEBUFFER, framebuffer_); }

void Offscreen::present() {
  bind_framebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
  blit_framebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  bind_framebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace gui

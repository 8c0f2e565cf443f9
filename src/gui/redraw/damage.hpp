#pragma once
// What a new ImGui frame changes on screen compared with the one shown, so
// the window redraws nothing when a frame repeats and only the changed
// rectangles otherwise: software rasterisers pay per pixel drawn.
#include <vector>

#include "imgui.h"

namespace gui {

// Framebuffer pixels, top-down: columns [x0, x1), rows [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long area() const { return empty() ? 0 : long(x1 - x0) * (y1 - y0); }
  bool operator==(const PixelRect&) const = default;
};

struct ShownCommand {
  ImVec4 clip;
  const void* texture_data = nullptr;
  ImTextureID texture_id = ImTextureID_Invalid;
  unsigned vtx_offset = 0, idx_offset = 0, elem_count = 0;
  bool callback = false;
};

struct ShownList {
  std::vector<ImDrawVert> vertices;
  std::vector<ImDrawIdx> indices;
  std::vector<ShownCommand> commands;
};

// A copy of the draw data put on screen; ImGui reuses its own buffers.
struct ShownFrame {
  ImVec2 display_pos, display_size, scale;
  std::vector<ShownList> lists;
};

ShownFrame copy_frame(const ImDrawData& data);
// The same into `into`, reusing its buffers.
void copy_frame(const ImDrawData& data, ShownFrame& into);
bool same_frame(const ShownFrame& shown, const ImDrawData& data);

// Whether the renderer is about to create, change or drop a texture: the
// pixels of what samples it may change with no change in the draw data.
bool textures_changing(const ImDrawData& data);

// How to turn the picture of `shown` into that of `next`: all of it, or the
// listed rectangles (none when the change draws no pixel).
struct Damage {
  bool full = true;
  std::vector<PixelRect> rects;
};
Damage damage_between(const ShownFrame& shown, const ShownFrame& next);

// The pixels both rectangles hold (empty when they do not meet).
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// The scissor box the OpenGL 3 renderer derives from a command's clip rect.
PixelRect scissor_of(const ImVec4& clip, ImVec2 display_pos, ImVec2 scale, int fb_height);

// A clip rect whose scissor is that of `clip` cut to `area`; an empty rect,
// which the renderer skips, when they do not meet. Needs a scale of 1.
ImVec4 clip_within(const ImVec4& clip, ImVec2 display_pos, int fb_height, PixelRect area);

}  // namespace gui

#pragma once
// Whether a new ImGui frame repeats the one on screen, so the window
// redraws nothing then: software rasterisers pay per pixel drawn.
#include <vector>

#include "imgui.h"

namespace gui {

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

}  // namespace gui

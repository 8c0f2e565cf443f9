/*
 * Keeps a copy of a frame's ImGui draw data and tells whether a later frame would draw the same.
 * copy_frame flattens each draw list into plain vertices, indices and commands; same_frame holds
 * live draw data against that copy, starting with the cheap size checks, and stops at the first
 * difference. Commands from both sides pass through copy_command, so they are compared in one
 * form. Equal draw data can still look different when a texture's pixels change, which
 * textures_changing answers separately.
 */
#include "gui/damage.hpp"

#include <algorithm>
#include <cstring>

namespace gui {
namespace {

ShownCommand copy_command(const ImDrawCmd& cmd) {
  return {cmd.ClipRect, cmd.TexRef._TexData, cmd.TexRef._TexID, cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount,
          cmd.UserCallback != nullptr};
}

// Exact float comparison: a NaN equals nothing, so a clip rect holding one counts as changed.
bool same_vec4(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool same_vec2(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }

bool same_command(const ShownCommand& a, const ShownCommand& b) {
  return same_vec4(a.clip, b.clip) && a.texture_data == b.texture_data && a.texture_id == b.texture_id &&
         a.vtx_offset == b.vtx_offset && a.idx_offset == b.idx_offset && a.elem_count == b.elem_count &&
         a.callback == b.callback;
}

}  // namespace

void copy_frame(const ImDrawData& data, ShownFrame& into) {
  into.display_pos = data.DisplayPos;
  into.display_size = data.DisplaySize;
  into.scale = data.FramebufferScale;
  // Resizing keeps the vectors of the lists that remain, so the assigns below can refill their
  // storage.
  into.lists.resize(std::size_t(data.CmdLists.Size));
  for (std::size_t i = 0; i < into.lists.size(); ++i) {
    const ImDrawList& list = *data.CmdLists[int(i)];
    ShownList& shown = into.lists[i];
    shown.vertices.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
    shown.indices.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
    shown.commands.clear();
    for (const ImDrawCmd& cmd : list.CmdBuffer) shown.commands.push_back(copy_command(cmd));
  }
}

ShownFrame copy_frame(const ImDrawData& data) {
  ShownFrame frame;
  copy_frame(data, frame);
  return frame;
}

bool same_frame(const ShownFrame& shown, const ImDrawData& data) {
  if (!same_vec2(shown.display_pos, data.DisplayPos) || !same_vec2(shown.display_size, data.DisplaySize) ||
      !same_vec2(shown.scale, data.FramebufferScale) || shown.lists.size() != std::size_t(data.CmdLists.Size)) {
    return false;
  }
  for (std::size_t i = 0; i < shown.lists.size(); ++i) {
    const ShownList& a = shown.lists[i];
    const ImDrawList& b = *data.CmdLists[int(i)];
    // Sizes must match first: the comparisons below read as many elements from the live buffers as
    // the copy holds.
    if (a.vertices.size() != std::size_t(b.VtxBuffer.Size) || a.indices.size() != std::size_t(b.IdxBuffer.Size) ||
        a.commands.size() != std::size_t(b.CmdBuffer.Size)) {
      return false;
    }
    // Compares bytes, so 0.0 and -0.0 differ. Empty buffers are skipped, as their data pointer may
    // be null.
    if (!a.vertices.empty() && std::memcmp(a.vertices.data(), b.VtxBuffer.Data, a.vertices.size() * sizeof(ImDrawVert)))
      return false;
    if (!a.indices.empty() && std::memcmp(a.indices.data(), b.IdxBuffer.Data, a.indices.size() * sizeof(ImDrawIdx)))
      return false;
    for (std::size_t c = 0; c < a.commands.size(); ++c) {
      if (!same_command(a.commands[c], copy_command(b.CmdBuffer[int(c)]))) return false;
    }
  }
  return true;
}

bool textures_changing(const ImDrawData& data) {
  if (!data.Textures) return false;
  return std::any_of(data.Textures->begin(), data.Textures->end(),
                     [](const ImTextureData* t) { return t->Status != ImTextureStatus_OK; });
}

}  // namespace gui

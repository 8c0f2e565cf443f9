/*
 * Rebuilds a frame's draw data with only what may draw inside one rectangle. Each source command
 * has its clip rect cut to the area, then its triangles are tested one by one and the kept ones
 * are copied, without sharing vertices, into a pooled draw list. The result points into that pool,
 * so the next call overwrites it.
 */
#include "gui/draw_cut.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gui {
namespace {

// The pixels a triangle may touch, with the margin the damage uses.
bool may_touch(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, ImVec2 origin, PixelRect area) {
  const float x0 = std::min({a.pos.x, b.pos.x, c.pos.x}) - origin.x, x1 = std::max({a.pos.x, b.pos.x, c.pos.x}) - origin.x;
  const float y0 = std::min({a.pos.y, b.pos.y, c.pos.y}) - origin.y, y1 = std::max({a.pos.y, b.pos.y, c.pos.y}) - origin.y;
  if (!(x0 >= -1e6f && y0 >= -1e6f && x1 <= 1e6f && y1 <= 1e6f)) return true;  // NaN or far off: kept
  // For x from 10.2 to 19.5 the bounds become 9 and 21, so an area starting at column 20 keeps the
  // triangle and one starting at 21 drops it.
  return std::floor(x0) - 1 < float(area.x1) && std::ceil(x1) + 1 > float(area.x0) && std::floor(y0) - 1 < float(area.y1) &&
         std::ceil(y1) + 1 > float(area.y0);
}

}  // namespace

ImDrawData& DrawCut::cut(const ImDrawData& data, PixelRect area, int fb_height) {
  data_.Clear();
  data_.Valid = true;
  data_.DisplayPos = data.DisplayPos;
  data_.DisplaySize = data.DisplaySize;
  data_.FramebufferScale = data.FramebufferScale;
  data_.OwnerViewport = data.OwnerViewport;
  data_.Textures = data.Textures;
  // Each kept triangle gets its own three vertices; a command starts a new
  // vertex offset before 16-bit indices would overflow.
  constexpr unsigned MAX_VERTS = std::numeric_limits<ImDrawIdx>::max() - 2;
  std::size_t used = 0;
  for (const ImDrawList* src : data.CmdLists) {
    // The pool grows on demand; holding lists by pointer keeps the addresses already stored in
    // data_.CmdLists valid when it does.
    if (used == lists_.size()) lists_.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
    ImDrawList& dst = *lists_[used];
    dst.CmdBuffer.resize(0);
    dst.IdxBuffer.resize(0);
    dst.VtxBuffer.resize(0);
    for (const ImDrawCmd& cmd : src->CmdBuffer) {
      ImDrawCmd out = cmd;
      if (cmd.UserCallback) {  // kept whole: what it draws is unknown
        dst.CmdBuffer.push_back(out);
        continue;
      }
      out.ClipRect = clip_within(cmd.ClipRect, data.DisplayPos, fb_height, area);
      // clip_within gives an all-zero rect when the clip and the area do not meet, so testing the
      // width is enough.
      if (out.ClipRect.z <= out.ClipRect.x) continue;
      auto open = [&] {
        out.VtxOffset = unsigned(dst.VtxBuffer.Size);
        out.IdxOffset = unsigned(dst.IdxBuffer.Size);
        out.ElemCount = 0;
      };
      open();
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawIdx* idx = src->IdxBuffer.Data + cmd.IdxOffset + i;
        const ImDrawVert& a = src->VtxBuffer[int(cmd.VtxOffset + idx[0])];
        const ImDrawVert& b = src->VtxBuffer[int(cmd.VtxOffset + idx[1])];
        const ImDrawVert& c = src->VtxBuffer[int(cmd.VtxOffset + idx[2])];
        if (!may_touch(a, b, c, data.DisplayPos, area)) continue;
        // With 16-bit indices the limit is 65533: at 65532 vertices a triangle still fits, using
        // indices 65532 to 65534; at 65535 a new command opens and indices restart at 0.
        if (unsigned(dst.VtxBuffer.Size) - out.VtxOffset > MAX_VERTS) {
          if (out.ElemCount) dst.CmdBuffer.push_back(out);
          open();
        }
        const auto base = static_cast<ImDrawIdx>(unsigned(dst.VtxBuffer.Size) - out.VtxOffset);
        dst.VtxBuffer.push_back(a);
        dst.VtxBuffer.push_back(b);
        dst.VtxBuffer.push_back(c);
        for (int k = 0; k < 3; ++k) dst.IdxBuffer.push_back(static_cast<ImDrawIdx>(base + k));
        out.ElemCount += 3;
      }
      if (out.ElemCount) dst.CmdBuffer.push_back(out);
    }
    // Without advancing `used`, the next source list clears and refills this same pooled list.
    if (dst.CmdBuffer.Size == 0) continue;
    data_.CmdLists.push_back(&dst);
    data_.TotalVtxCount += dst.VtxBuffer.Size;
    data_.TotalIdxCount += dst.IdxBuffer.Size;
    ++used;
  }
  return data_;
}

}  // namespace gui

#include "gui/redraw/draw_cut.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "imgui_internal.h"

namespace gui {
namespace {

// The pixels a triangle may touch, with the margin the damage uses.
bool may_touch(const ImDrawVert& a, const ImDrawVert& b, const ImDrawVert& c, ImVec2 origin, PixelRect area) {
  const float x0 = std::min({a.pos.x, b.pos.x, c.pos.x}) - origin.x, x1 = std::max({a.pos.x, b.pos.x, c.pos.x}) - origin.x;
  const float y0 = std::min({a.pos.y, b.pos.y, c.pos.y}) - origin.y, y1 = std::max({a.pos.y, b.pos.y, c.pos.y}) - origin.y;
  if (!(x0 >= -1e6f && y0 >= -1e6f && x1 <= 1e6f && y1 <= 1e6f)) return true;  // NaN or far off: kept
  return std::floor(x0) - 1 < float(area.x1) && std::ceil(x1) + 1 > float(area.x0) && std::floor(y0) - 1 < float(area.y1) &&
         std::ceil(y1) + 1 > float(area.y0);
}

// The box two triangles tile when they are one axis-aligned quad covering
// it once: every corner on the box, each triangle with three different
// corners, and the two sharing a diagonal. `v` receives the six vertices.
std::optional<ImRect> quad_box(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first, const ImDrawVert* v[6]) {
  const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset + first;
  for (int k = 0; k < 6; ++k) v[k] = &list.VtxBuffer[int(cmd.VtxOffset + idx[k])];
  ImRect box(v[0]->pos, v[0]->pos);
  for (int k = 1; k < 6; ++k) box.Add(v[k]->pos);
  auto code = [&](ImVec2 p) {
    return (p.x == box.Min.x ? 0 : p.x == box.Max.x ? 1 : 4) + (p.y == box.Min.y ? 0 : p.y == box.Max.y ? 2 : 4);
  };
  int seen[2] = {0, 0};
  for (int k = 0; k < 6; ++k) {
    const int c = code(v[k]->pos);
    if (c > 3) return std::nullopt;
    if (seen[k / 3] & (1 << c)) return std::nullopt;
    seen[k / 3] |= 1 << c;
  }
  const int shared_corners = seen[0] & seen[1];
  if ((seen[0] | seen[1]) != 0xF || (shared_corners != 0b1001 && shared_corners != 0b0110)) return std::nullopt;
  return box;
}

// `box` less `origin` in whole pixels, when it lies on pixel edges.
std::optional<PixelRect> whole_pixels(ImRect box, ImVec2 origin) {
  const float x0 = box.Min.x - origin.x, x1 = box.Max.x - origin.x, y0 = box.Min.y - origin.y, y1 = box.Max.y - origin.y;
  if (!(x0 >= -1e6f && y0 >= -1e6f && x1 <= 1e6f && y1 <= 1e6f)) return std::nullopt;
  if (x0 != std::floor(x0) || x1 != std::floor(x1) || y0 != std::floor(y0) || y1 != std::floor(y1)) return std::nullopt;
  return PixelRect{int(x0), int(y0), int(x1), int(y1)};
}

// The rectangle two triangles tile when they are one opaque, pixel-aligned
// quad of one colour sampling the white pixel of `atlas`: what ImGui's
// filled rectangles are.
std::optional<SolidClear> solid_quad(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first, ImVec2 origin) {
  const ImDrawListSharedData& shared = *ImGui::GetDrawListSharedData();
  if (!shared.FontAtlas || cmd.TexRef._TexData != shared.FontAtlas->TexData) return std::nullopt;
  const ImDrawVert* v[6];
  const std::optional<ImRect> box = quad_box(list, cmd, first, v);
  if (!box || (v[0]->col & IM_COL32_A_MASK) != IM_COL32_A_MASK) return std::nullopt;
  for (const ImDrawVert* p : v)
    if (p->col != v[0]->col || p->uv.x != shared.TexUvWhitePixel.x || p->uv.y != shared.TexUvWhitePixel.y)
      return std::nullopt;
  const std::optional<PixelRect> pixels = whole_pixels(*box, origin);
  if (!pixels) return std::nullopt;
  return SolidClear{*pixels, v[0]->col};
}

// Whether two triangles are one quad on whole pixels showing whole texels
// one to one, unflipped: each pixel's centre then falls on a texel's centre,
// where linear filtering gives that texel alone, as nearest sampling does.
bool texel_exact_quad(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first, ImVec2 origin) {
  const ImTextureData* tex = cmd.TexRef._TexData;
  if (!tex || tex->Width <= 0 || tex->Height <= 0) return false;
  const ImDrawVert* v[6];
  const std::optional<ImRect> box = quad_box(list, cmd, first, v);
  if (!box || !whole_pixels(*box, origin)) return false;
  const float w = float(tex->Width), h = float(tex->Height);
  // The texel coordinates at the box's left and top edges.
  float u0 = -1.0f, v0 = -1.0f;
  for (const ImDrawVert* p : v) {
    if (p->pos.x == box->Min.x) u0 = p->uv.x * w;
    if (p->pos.y == box->Min.y) v0 = p->uv.y * h;
  }
  if (u0 != std::floor(u0) || v0 != std::floor(v0)) return false;
  // Every corner's texel is its pixel moved by the same whole amount.
  for (const ImDrawVert* p : v) {
    if (p->uv.x * w - u0 != p->pos.x - box->Min.x || p->uv.y * h - v0 != p->pos.y - box->Min.y) return false;
  }
  return true;
}

}  // namespace

ImDrawData& DrawCut::cut(const ImDrawData& data, PixelRect area, int fb_height, ImDrawCallback clear, ImU32 base,
                         const Samplers* samplers) {
  data_.Clear();
  clears_.clear();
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
  // Where the cut has drawn so far, command by command (their scissors): a
  // clear in the base colour elsewhere paints nothing new.
  drawn_.clear();
  auto untouched = [&](PixelRect r) {
    return std::none_of(drawn_.begin(), drawn_.end(), [&](const PixelRect& d) { return !intersect(d, r).empty(); });
  };
  // The filter the renderer samples with: linear as each drawing starts;
  // not known after a callback of the caller's.
  enum class Filter { linear, nearest, unknown } filter = Filter::linear;
  for (const ImDrawList* src : data.CmdLists) {
    if (used == lists_.size()) lists_.push_back(std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData()));
    ImDrawList& dst = *lists_[used];
    dst.CmdBuffer.resize(0);
    dst.IdxBuffer.resize(0);
    dst.VtxBuffer.resize(0);
    for (const ImDrawCmd& cmd : src->CmdBuffer) {
      ImDrawCmd out = cmd;
      if (cmd.UserCallback) {  // kept whole: what it draws is unknown
        dst.CmdBuffer.push_back(out);
        drawn_.push_back(area);
        filter = Filter::unknown;
        continue;
      }
      out.ClipRect = clip_within(cmd.ClipRect, data.DisplayPos, fb_height, area);
      if (out.ClipRect.z <= out.ClipRect.x) continue;
      auto open = [&] {
        out.VtxOffset = unsigned(dst.VtxBuffer.Size);
        out.IdxOffset = unsigned(dst.IdxBuffer.Size);
        out.ElemCount = 0;
      };
      open();
      const PixelRect scissor = scissor_of(out.ClipRect, data.DisplayPos, ImVec2(1, 1), fb_height);
      auto call = [&](ImDrawCallback f, void* user_data) {
        if (out.ElemCount) dst.CmdBuffer.push_back(out);
        open();
        ImDrawCmd c = out;
        c.UserCallback = f;
        c.UserCallbackData = user_data;
        c.UserCallbackDataSize = 0;
        c.UserCallbackDataOffset = -1;
        dst.CmdBuffer.push_back(c);
      };
      unsigned exact_until = 0;  // triangles before this index belong to a texel-exact quad
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        if (clear && i + 5 < cmd.ElemCount) {
          if (std::optional<SolidClear> solid = solid_quad(*src, cmd, i, data.DisplayPos)) {
            const PixelRect pixels = intersect(solid->pixels, scissor);
            if (pixels.area() >= MIN_CLEAR_PIXELS) {
              i += 3;
              if (solid->colour == base && untouched(pixels)) {
                if (out.ElemCount) dst.CmdBuffer.push_back(out);
                open();
                continue;
              }
              drawn_.push_back(pixels);
              clears_.push_back({pixels, solid->colour, fb_height});
              call(clear, &clears_.back());
              continue;
            }
          }
        }
        const ImDrawIdx* idx = src->IdxBuffer.Data + cmd.IdxOffset + i;
        const ImDrawVert& a = src->VtxBuffer[int(cmd.VtxOffset + idx[0])];
        const ImDrawVert& b = src->VtxBuffer[int(cmd.VtxOffset + idx[1])];
        const ImDrawVert& c = src->VtxBuffer[int(cmd.VtxOffset + idx[2])];
        if (!may_touch(a, b, c, data.DisplayPos, area)) continue;
        if (samplers) {
          if (i >= exact_until && i + 5 < cmd.ElemCount && texel_exact_quad(*src, cmd, i, data.DisplayPos))
            exact_until = i + 6;
          const Filter want = i < exact_until ? Filter::nearest : Filter::linear;
          if (want != filter) {
            call(want == Filter::nearest ? samplers->nearest : samplers->linear, nullptr);
            filter = want;
          }
        }
        if (unsigned(dst.VtxBuffer.Size) - out.VtxOffset > MAX_VERTS) {
          if (out.ElemCount) dst.CmdBuffer.push_back(out);
          open();
        }
        const auto first_vertex = static_cast<ImDrawIdx>(unsigned(dst.VtxBuffer.Size) - out.VtxOffset);
        dst.VtxBuffer.push_back(a);
        dst.VtxBuffer.push_back(b);
        dst.VtxBuffer.push_back(c);
        for (int k = 0; k < 3; ++k) dst.IdxBuffer.push_back(static_cast<ImDrawIdx>(first_vertex + k));
        if (out.ElemCount == 0 && (drawn_.empty() || !(drawn_.back() == scissor))) drawn_.push_back(scissor);
        out.ElemCount += 3;
      }
      if (out.ElemCount) dst.CmdBuffer.push_back(out);
    }
    if (dst.CmdBuffer.Size == 0) continue;
    data_.CmdLists.push_back(&dst);
    data_.TotalVtxCount += dst.VtxBuffer.Size;
    data_.TotalIdxCount += dst.IdxBuffer.Size;
    ++used;
  }
  return data_;
}

}  // namespace gui

#include "gui/redraw/damage.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>

namespace gui {
namespace {

ShownCommand copy_command(const ImDrawCmd& cmd) {
  return {cmd.ClipRect, cmd.TexRef._TexData, cmd.TexRef._TexID, cmd.VtxOffset, cmd.IdxOffset, cmd.ElemCount,
          cmd.UserCallback != nullptr};
}

bool same_vec4(const ImVec4& a, const ImVec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
bool same_vec2(const ImVec2& a, const ImVec2& b) { return a.x == b.x && a.y == b.y; }

bool same_command(const ShownCommand& a, const ShownCommand& b) {
  return same_vec4(a.clip, b.clip) && a.texture_data == b.texture_data && a.texture_id == b.texture_id &&
         a.vtx_offset == b.vtx_offset && a.idx_offset == b.idx_offset && a.elem_count == b.elem_count &&
         a.callback == b.callback;
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Rectangles this close are drawn as one: a pass costs more than a few rows.
constexpr int NEAR = 16;
constexpr std::size_t MAX_RECTS = 4;

bool near(const PixelRect& a, const PixelRect& b) {
  return a.x0 <= b.x1 + NEAR && b.x0 <= a.x1 + NEAR && a.y0 <= b.y1 + NEAR && b.y0 <= a.y1 + NEAR;
}

// Gathers changed boxes into a few rectangles.
struct Accumulator {
  std::vector<PixelRect> rects;

  void add(const PixelRect& box) {
    for (PixelRect& r : rects) {
      if (near(r, box)) {
        r = unite(r, box);
        return;
      }
    }
    if (rects.size() < MAX_RECTS) {
      rects.push_back(box);
      return;
    }
    auto growth = [&](const PixelRect& r) { return unite(r, box).area() - r.area(); };
    PixelRect& best = *std::min_element(rects.begin(), rects.end(),
                                        [&](const PixelRect& a, const PixelRect& b) { return growth(a) < growth(b); });
    best = unite(best, box);
  }

  // Unions can reach neighbours they did not touch when made.
  void settle() {
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
          if (near(rects[i], rects[j])) {
            rects[i] = unite(rects[i], rects[j]);
            rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
            merged = true;
            break;
          }
        }
      }
    }
  }
};

// A triangle as drawn: its command (clip, texture) and its corners, by
// reference into the copied frame.
struct Triangle {
  const ShownCommand* cmd;
  const ImDrawVert* corners[3];
};

bool same_triangle(const Triangle& a, const Triangle& b) {
  if (a.cmd != b.cmd && (!same_vec4(a.cmd->clip, b.cmd->clip) || a.cmd->texture_data != b.cmd->texture_data ||
                         a.cmd->texture_id != b.cmd->texture_id)) {
    return false;
  }
  for (int k = 0; k < 3; ++k) {
    if (std::memcmp(a.corners[k], b.corners[k], sizeof(ImDrawVert)) != 0) return false;
  }
  return true;
}

// Every triangle of a list's visible commands. False when unsure what the
// list draws.
bool triangles_of(const ShownList& list, ImVec2 origin, PixelRect screen, int fb_height, std::vector<Triangle>& out) {
  for (const ShownCommand& cmd : list.commands) {
    if (cmd.callback) return false;
    if (intersect(scissor_of(cmd.clip, origin, ImVec2(1, 1), fb_height), screen).empty() || cmd.elem_count == 0) continue;
    if (std::size_t(cmd.idx_offset) + cmd.elem_count > list.indices.size()) return false;
    for (unsigned i = 0; i + 2 < cmd.elem_count; i += 3) {
      Triangle t{&cmd, {}};
      for (unsigned k = 0; k < 3; ++k) {
        const std::size_t at = std::size_t(cmd.vtx_offset) + list.indices[cmd.idx_offset + i + k];
        if (at >= list.vertices.size()) return false;
        t.corners[k] = &list.vertices[at];
      }
      out.push_back(t);
    }
  }
  return true;
}

// The pixels a triangle may touch, within its scissor; nullopt when its
// corners are not numbers or far off.
std::optional<PixelRect> box_of(const Triangle& t, ImVec2 origin, PixelRect screen, int fb_height) {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const ImDrawVert* v : t.corners) {
    x0 = std::min(x0, v->pos.x);
    y0 = std::min(y0, v->pos.y);
    x1 = std::max(x1, v->pos.x);
    y1 = std::max(y1, v->pos.y);
  }
  if (!(x0 >= -1e6f && y0 >= -1e6f && x1 <= 1e6f && y1 <= 1e6f)) return std::nullopt;
  // A pixel of margin: rasterising and filtering may reach the neighbour.
  const PixelRect bounds{int(std::floor(x0 - origin.x)) - 1, int(std::floor(y0 - origin.y)) - 1,
                         int(std::ceil(x1 - origin.x)) + 1, int(std::ceil(y1 - origin.y)) + 1};
  return intersect(intersect(bounds, scissor_of(t.cmd->clip, origin, ImVec2(1, 1), fb_height)), screen);
}

// The most edits looked for between two lists; past it the rest of both
// counts as changed. A typed character moves the rest of its line (a few
// dozen triangles), a moved caret a few; the search costs the
// square of this, and a change past it is mostly a whole redraw anyway.
constexpr int MAX_EDITS = 192;

// Marks the triangles of `a` and `b` left out of a longest common
// subsequence of their keys (Myers' diff). False past MAX_EDITS.
bool unmatched(std::span<const Triangle> a, std::span<const Triangle> b, std::vector<bool>& lost,
               std::vector<bool>& gained) {
  const int n = int(a.size()), m = int(b.size());
  // trace[d] holds, for diagonals k = -d..d, the furthest x reached after d edits.
  thread_local std::vector<int> trace;
  thread_local std::vector<std::size_t> starts;
  trace.clear();
  starts.clear();
  if (std::abs(n - m) > MAX_EDITS) return false;
  std::vector<int> v(2 * MAX_EDITS + 3, 0);
  const int mid = MAX_EDITS + 1;
  for (int d = 0; d <= MAX_EDITS; ++d) {
    bool done = false;
    for (int k = -d; k <= d; k += 2) {
      int x = k == -d || (k != d && v[mid + k - 1] < v[mid + k + 1]) ? v[mid + k + 1] : v[mid + k - 1] + 1;
      int y = x - k;
      while (x < n && y < m && same_triangle(a[std::size_t(x)], b[std::size_t(y)])) ++x, ++y;
      v[mid + k] = x;
      done = done || (x >= n && y >= m);
    }
    starts.push_back(trace.size());
    trace.insert(trace.end(), v.begin() + mid - d, v.begin() + mid + d + 1);
    if (done) {
      lost.assign(a.size(), false);
      gained.assign(b.size(), false);
      // Walks back from the end through the recorded fronts.
      int x = n, y = m;
      for (int e = d; e > 0; --e) {
        const int k = x - y;
        const int* prev = trace.data() + starts[std::size_t(e - 1)] + (e - 1);  // prev[k] for k in [-(e-1), e-1]
        const bool down = k == -e || (k != e && prev[k - 1] < prev[k + 1]);
        const int prev_k = down ? k + 1 : k - 1;
        const int prev_x = prev[prev_k], prev_y = prev_x - prev_k;
        if (down) {
          gained[std::size_t(prev_y)] = true;
        } else {
          lost[std::size_t(prev_x)] = true;
        }
        x = prev_x;
        y = prev_y;
      }
      return true;
    }
  }
  return false;
}

// Adds the boxes of triangles drawn in one list and not the other. Matches
// keep their order: the same triangles drawn in another order can give other
// pixels where they overlap. Lists are compared in place, so a window moved in
// front of another damages both.
// False when a changed triangle's pixels are unknown.
bool diff_lists(const std::vector<Triangle>& before, const std::vector<Triangle>& after, ImVec2 origin, PixelRect screen,
                int fb_height, Accumulator& damage) {
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && same_triangle(before[head], after[head])) ++head;
  std::size_t tail_before = before.size(), tail_after = after.size();
  while (tail_before > head && tail_after > head && same_triangle(before[tail_before - 1], after[tail_after - 1])) {
    --tail_before;
    --tail_after;
  }
  const std::span<const Triangle> a(before.data() + head, tail_before - head);
  const std::span<const Triangle> b(after.data() + head, tail_after - head);
  thread_local std::vector<bool> lost, gained;
  if (!unmatched(a, b, lost, gained)) {
    lost.assign(a.size(), true);
    gained.assign(b.size(), true);
  }
  auto add = [&](const Triangle& t) {
    const std::optional<PixelRect> box = box_of(t, origin, screen, fb_height);
    if (box && !box->empty()) damage.add(*box);
    return box.has_value();
  };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lost[i] && !add(a[i])) return false;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (gained[i] && !add(b[i])) return false;
  return true;
}

bool same_list(const ShownList& a, const ShownList& b) {
  if (a.vertices.size() != b.vertices.size() || a.indices.size() != b.indices.size() ||
      a.commands.size() != b.commands.size()) {
    return false;
  }
  for (std::size_t c = 0; c < a.commands.size(); ++c) {
    if (!same_command(a.commands[c], b.commands[c])) return false;
  }
  return (a.vertices.empty() ||
          std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ImDrawVert)) == 0) &&
         (a.indices.empty() || std::memcmp(a.indices.data(), b.indices.data(), a.indices.size() * sizeof(ImDrawIdx)) == 0);
}

}  // namespace

void copy_frame(const ImDrawData& data, ShownFrame& into) {
  into.display_pos = data.DisplayPos;
  into.display_size = data.DisplaySize;
  into.scale = data.FramebufferScale;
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
    if (a.vertices.size() != std::size_t(b.VtxBuffer.Size) || a.indices.size() != std::size_t(b.IdxBuffer.Size) ||
        a.commands.size() != std::size_t(b.CmdBuffer.Size)) {
      return false;
    }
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

Damage damage_between(const ShownFrame& shown, const ShownFrame& next) {
  const Damage full;
  const ImVec2 origin = next.display_pos;
  if (!same_vec2(shown.display_pos, origin) || !same_vec2(shown.display_size, next.display_size) ||
      !same_vec2(shown.scale, next.scale) || !same_vec2(next.scale, ImVec2(1, 1)) ||
      origin.x != std::floor(origin.x) || origin.y != std::floor(origin.y)) {
    return full;
  }
  const int width = int(next.display_size.x), height = int(next.display_size.y);
  const PixelRect screen{0, 0, width, height};
  Accumulator damage;
  // Kept between frames: a screenful is tens of thousands of triangles.
  thread_local std::vector<Triangle> before, after;
  const std::size_t lists = std::max(shown.lists.size(), next.lists.size());
  for (std::size_t i = 0; i < lists; ++i) {
    if (i < shown.lists.size() && i < next.lists.size() && same_list(shown.lists[i], next.lists[i])) continue;
    before.clear();
    after.clear();
    if (i < shown.lists.size() && !triangles_of(shown.lists[i], origin, screen, height, before)) return full;
    if (i < next.lists.size() && !triangles_of(next.lists[i], origin, screen, height, after)) return full;
    if (!diff_lists(before, after, origin, screen, height, damage)) return full;
  }
  damage.settle();
  long area = 0;
  for (PixelRect& r : damage.rects) {
    r = intersect(r, screen);
    area += r.area();
  }
  // Past half the window, one plain redraw costs less than the cut passes.
  if (area * 2 > long(width) * height) return full;
  std::erase_if(damage.rects, [](const PixelRect& r) { return r.empty(); });
  return {false, std::move(damage.rects)};
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PixelRect scissor_of(const ImVec4& clip, ImVec2 display_pos, ImVec2 scale, int fb_height) {
  // The same float steps and truncations as the renderer.
  const ImVec2 min((clip.x - display_pos.x) * scale.x, (clip.y - display_pos.y) * scale.y);
  const ImVec2 max((clip.z - display_pos.x) * scale.x, (clip.w - display_pos.y) * scale.y);
  if (max.x <= min.x || max.y <= min.y) return {};
  const int x = int(min.x), y = int(float(fb_height) - max.y);
  const int w = int(max.x - min.x), h = int(max.y - min.y);
  return {x, fb_height - (y + h), x + w, fb_height - y};
}

ImVec4 clip_within(const ImVec4& clip, ImVec2 display_pos, int fb_height, PixelRect area) {
  const PixelRect cut = intersect(scissor_of(clip, display_pos, ImVec2(1, 1), fb_height), area);
  if (cut.empty()) return ImVec4(0, 0, 0, 0);
  return ImVec4(float(cut.x0) + display_pos.x, float(cut.y0) + display_pos.y, float(cut.x1) + display_pos.x,
                float(cut.y1) + display_pos.y);
}

}  // namespace gui

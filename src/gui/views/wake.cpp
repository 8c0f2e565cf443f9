/*
 * Picks a wake's frame count from the events still waiting in ImGui's queue.
 */
#include "gui/views/wake.hpp"

#include <algorithm>

#include "imgui_internal.h"

namespace gui {

int frames_for_wake(const ImGuiContext& context) {
  const ImVector<ImGuiInputEvent>& queue = context.InputEventsQueue;
  // all_of holds for an empty queue, so the empty test keeps such wakes at two frames.
  const bool releases_only = !queue.empty() && std::all_of(queue.begin(), queue.end(), [](const ImGuiInputEvent& e) {
    return e.Type == ImGuiInputEventType_Key && !e.Key.Down;
  });
  return releases_only ? 1 : 2;
}

}  // namespace gui

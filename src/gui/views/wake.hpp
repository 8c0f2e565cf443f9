#pragma once
// How many frames a wake of the window needs for the input it brought.
#include "imgui.h"

namespace gui {

// Two (ImGui settles sizes and focus on the second frame) unless the queued
// input is only keys let go: then one, and a second only if the first
// changed the picture. A typed key is two wakes, its press and its release.
int frames_for_wake(const ImGuiContext& context);

}  // namespace gui

// Never built with the rest: a state file that reaches for ImGui, which the
// state library's include path must refuse (test gui_state_refuses_imgui).
#include "gui/state/desktop_app.hpp"
#include "imgui.h"

int imgui_probe() { return IMGUI_VERSION_NUM; }

#pragma once
// The central area when no document is open.
#include "gui/state/desktop_app.hpp"

namespace gui {

void welcome_screen(const DesktopApp& app);

}  // namespace gui

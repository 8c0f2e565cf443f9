#pragma once
// The central area with at least one document: the active document in the
// code field, its line-number gutter, and the caret position for the status bar.
#include "gui/desktop_app.hpp"
#include "gui/fonts/fonts.hpp"

namespace gui {

void code_view(DesktopApp& app, const Fonts& fonts);

}  // namespace gui

#pragma once
// The find bar and the quick-open popup, drawn over everything else.
#include "app/app.hpp"
#include "term/terminal.hpp"

namespace ui {

// Draws the open overlay, if any, and places the cursor in its input line.
void draw_overlay(term::Frame& frame, const app::App& app);

}  // namespace ui

#pragma once
// The central area with at least one document: the active document in the
// code field, its line-number gutter, and the caret position for the status bar.
#include <cstddef>

#include "gui/state/desktop_app.hpp"
#include "gui/views/fonts/fonts.hpp"

namespace gui {

void code_view(DesktopApp& app, const Fonts& fonts);

// Whether the code view in the window named `area` is pulling its text
// along under a drag held outside it: it then needs frames without input.
bool code_view_pulling(const char* area);

// What the first frame showing a newly opened document works out before it
// draws: its line index, its widest line, its grammar and the colours of its
// first `rows` lines. Needs no ImGui, so it can run on another thread while
// the window opens; nothing else may touch the document meanwhile.
void prepare_code_view(Document& doc, std::size_t rows);

}  // namespace gui

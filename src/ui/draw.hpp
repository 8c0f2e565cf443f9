#pragma once
// One frame of the terminal program, drawn from the App.
#include "app/app.hpp"
#include "term/terminal.hpp"
#include "ui/highlight_cache.hpp"

namespace ui {

// Paints the whole frame, every cell of it (so terminals may draw it with
// term::Painting::EveryCell): tab bar, explorer, editor view or welcome screen,
// status bar, then the overlay. Reads the App and writes back only view
// state: the tree's scroll, the buffer's scroll position, page_height, and
// `cache`.
void draw(term::Frame& frame, app::App& app, HighlightCache& cache);

}  // namespace ui

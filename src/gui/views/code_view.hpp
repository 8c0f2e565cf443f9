#pragma once
// The central area with at least one document: the active document in the
// code field, its line-number gutter, and the caret position for the status bar.
#include <cstddef>
#include <vector>

#include "gui/state/desktop_app.hpp"
#include "gui/views/fonts/fonts.hpp"
#include "highlight/highlighter.hpp"

namespace gui {

void code_view(DesktopApp& app, const Fonts& fonts);

// What the code view drew in a frame, for tests.
struct DrawnRun {
  std::size_t start = 0;  // byte offsets into the text
  std::size_t end = 0;
  highlight::SpanStyle style;
};
struct ViewTrace {
  std::vector<DrawnRun> runs;
  std::size_t first_line = 0;  // lines [first_line, last_line) were laid out
  std::size_t last_line = 0;
  std::size_t numbers_drawn = 0;
  float scroll_x = 0.0f;  // sideways scroll of the area
};
// The frames after this call fill `trace`; none does with nullptr, as in the program.
void trace_code_view(ViewTrace* trace);
// Whether the code view in the window named `area` is pulling its text
// along under a drag held outside it: it then needs frames without input.
bool code_view_pulling(const char* area);

// What the first frame showing a newly opened document works out before it
// draws: its line index, its widest line, its grammar and the colours of its
// first `rows` lines. Needs no ImGui, so it can run on another thread while
// the window opens; nothing else may touch the document meanwhile.
void prepare_code_view(Document& doc, std::size_t rows);

// Works out the active document's colours past the view, from the first
// line not yet known towards the end, for about `budget_ms` of work, so
// that a jump far into a large file colours at once and exactly. Run
// between frames, never during one; true while lines remain.
bool colour_ahead(DesktopApp& app, double budget_ms);
// Whether colour_ahead has lines left to work out.
bool colours_ahead_pending(const DesktopApp& app);
// The view left its text out, waiting for colour_ahead to reach it; and
// whether it now has, so that a frame shows the text.
bool colours_awaited(const DesktopApp& app);
bool colours_reached_view(const DesktopApp& app);
// The active document's view drew a line uncoloured because its searches
// ran past the highlighter's budget; letting more work be done draws it
// again with a larger one, a frame at a time, until it is coloured or the
// most is reached. Run between frames, while no input waits.
bool colours_over_budget(const DesktopApp& app);
void allow_more_colour_work(DesktopApp& app);

}  // namespace gui

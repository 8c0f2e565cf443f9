#pragma once
// The quick-open window: a query field and the matching workspace files.
#include "gui/state/desktop_app.hpp"

namespace gui {

inline constexpr const char* QUICK_OPEN_WINDOW = "quick_open";
inline constexpr std::size_t QUICK_OPEN_ROWS_SHOWN = 60;

// The window's four keys, taken out of the frame's input before any widget
// sees them (the code view and the query field never do).
struct QuickOpenKeys {
  bool up = false;
  bool down = false;
  bool enter = false;
  bool escape = false;
};

// Call only while quick open is open, before the panels.
QuickOpenKeys take_quick_open_keys();

void quick_open_window(DesktopApp& app, const QuickOpenKeys& keys);

}  // namespace gui

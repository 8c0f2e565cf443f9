#pragma once
// The main window's panels, laid out again every frame from the state: the
// tab strip, the status bar, the explorer and the central area.
#include <functional>
#include <string>
#include <string_view>

#include "gui/state/desktop_app.hpp"
#include "gui/views/fonts/fonts.hpp"

namespace gui {

// The fixed identities of the panels (ImGui windows).
inline constexpr const char* TOP_BAR = "##top_bar";
inline constexpr const char* STATUS_BAR = "##status_bar";
inline constexpr const char* EXPLORER = "##explorer";
inline constexpr const char* CENTRAL_AREA = "##central";

inline constexpr float EXPLORER_WIDTH = 240.0f;
inline constexpr float EXPLORER_MIN_WIDTH = 150.0f;
inline constexpr float EXPLORER_MAX_WIDTH = 420.0f;

void layout_panels(DesktopApp& app, const Fonts& fonts);

// The status bar's texts: on the left the path and the message, on the
// right the caret position, the language and the encoding.
struct StatusParts {
  std::string path, message, position, syntax, encoding;
};
struct StatusTexts {
  std::string path, message, right;  // right: what is left of the right part, joined
};
// Fits the parts into `room` points (by `width`), the left part never
// reaching the right one: the path gives way first, from its start ("…/" and
// its last components), then the right part (the language, the encoding,
// the position, in that order), then the file name in its middle, and only
// then the message, cut with "…". `spacing` is the gap between items.
StatusTexts fit_status(StatusParts parts, float room, float spacing,
                       const std::function<float(std::string_view)>& width);

}  // namespace gui

#pragma once
// The main window's panels, laid out again every frame from the state: the
// tab strip, the status bar, the explorer and the central area.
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

}  // namespace gui

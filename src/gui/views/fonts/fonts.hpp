#pragma once
// The embedded DejaVu fonts, rasterised by FreeType at any size on demand,
// and the system's own fonts behind them.
struct ImFont;
struct ImFontAtlas;

namespace gui {

struct Fonts {
  ImFont* ui = nullptr;           // DejaVu Sans: interface text
  ImFont* mono = nullptr;         // DejaVu Sans Mono: code and line numbers
  ImFont* mono_italic = nullptr;  // DejaVu Sans Mono Oblique: italic code runs
};

inline constexpr float UI_TEXT_SIZE = 14.0f;
inline constexpr float CODE_TEXT_SIZE = 14.0f;
inline constexpr float LINE_NUMBER_SIZE = 12.0f;

// Adds the three fonts to the atlas (the interface font first, so it is the
// default); each falls back to DejaVu Sans for glyphs it lacks, then to the
// system's fonts for scripts and emoji (found once, the first time).
Fonts load_fonts(ImFontAtlas& atlas);

// Finds and maps the system's fonts (what load_fonts would do first), so
// that it can run on another thread while the window opens.
void find_fonts_ahead();

}  // namespace gui

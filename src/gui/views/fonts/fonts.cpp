#include "gui/views/fonts/fonts.hpp"

#include <cstddef>
#include <cstdint>

#include "imgui.h"

namespace gui::fonts {
extern const std::uint8_t dejavu_sans[];
extern const std::size_t dejavu_sans_size;
extern const std::uint8_t dejavu_sans_mono[];
extern const std::size_t dejavu_sans_mono_size;
extern const std::uint8_t dejavu_sans_mono_oblique[];
extern const std::size_t dejavu_sans_mono_oblique_size;
}  // namespace gui::fonts

namespace gui {
namespace {

ImFont* add(ImFontAtlas& atlas, const std::uint8_t* data, std::size_t size, float pixels, bool merge) {
  ImFontConfig config;
  // The bytes are static: the atlas must not free them.
  config.FontDataOwnedByAtlas = false;
  config.MergeMode = merge;
  return atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data), static_cast<int>(size), pixels, &config);
}

ImFont* with_fallback(ImFontAtlas& atlas, const std::uint8_t* data, std::size_t size, float pixels) {
  ImFont* font = add(atlas, data, size, pixels, false);
  add(atlas, fonts::dejavu_sans, fonts::dejavu_sans_size, pixels, true);
  return font;
}

}  // namespace

Fonts load_fonts(ImFontAtlas& atlas) {
  Fonts fonts;
  fonts.ui = add(atlas, fonts::dejavu_sans, fonts::dejavu_sans_size, UI_TEXT_SIZE, false);
  fonts.mono = with_fallback(atlas, fonts::dejavu_sans_mono, fonts::dejavu_sans_mono_size, CODE_TEXT_SIZE);
  fonts.mono_italic =
      with_fallback(atlas, fonts::dejavu_sans_mono_oblique, fonts::dejavu_sans_mono_oblique_size, CODE_TEXT_SIZE);
  return fonts;
}

}  // namespace gui

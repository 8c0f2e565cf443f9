#include "gui/views/fonts/fonts.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/views/fonts/system_fonts.hpp"
#include "imgui.h"
#include "imgui_internal.h"
#include "misc/freetype/imgui_freetype.h"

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

struct MappedFont {
  SystemFont font;
  FontBytes bytes;
};

// Looked up and mapped once for the run, whatever number of atlases follow.
const std::vector<MappedFont>& system_fonts() {
  static const std::vector<MappedFont> fonts = [] {
    std::vector<MappedFont> out;
    for (SystemFont& f : find_system_fonts()) {
      const FontBytes bytes = map_font_file(f.path);
      if (bytes.size > 0) out.push_back({std::move(f), bytes});
    }
    return out;
  }();
  return fonts;
}

// The strike's pixel size of the mapped font the source reads, 0 for an outline font.
float strike_of(const ImFontConfig* src) {
  for (const MappedFont& m : system_fonts())
    if (m.bytes.data == src->FontData) return m.font.bitmap_size;
  return 0.0f;
}

void match_strike(ImFontConfig* src, const ImFontBaked* baked) {
  const float wanted = baked->Size * baked->RasterizerDensity;
  if (wanted > 0.0f) src->RasterizerDensity = strike_of(src) / wanted;
}

// The FreeType loader for a font of bitmaps of one size (its strike): before
// each size is set up and each glyph loaded, the source's rasteriser
// density is made to turn the requested size into the strike's.
const ImFontLoader& strike_loader() {
  static const ImFontLoader loader = [] {
    ImFontLoader l = *ImGuiFreeType::GetFontLoader();
    // The atlas's own loader (FreeType too) keeps the library.
    l.LoaderInit = nullptr;
    l.LoaderShutdown = nullptr;
    l.FontBakedInit = [](ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void* data) {
      match_strike(src, baked);
      return ImGuiFreeType::GetFontLoader()->FontBakedInit(atlas, src, baked, data);
    };
    l.FontBakedLoadGlyph = [](ImFontAtlas* atlas, ImFontConfig* src, ImFontBaked* baked, void* data, ImWchar c,
                              ImFontGlyph* glyph, float* advance) {
      match_strike(src, baked);
      return ImGuiFreeType::GetFontLoader()->FontBakedLoadGlyph(atlas, src, baked, data, c, glyph, advance);
    };
    return l;
  }();
  return loader;
}

// Merges the system's fonts after ours: a glyph none of ours has comes from
// the first of them that has it, rasterised when first drawn.
void add_system_fallbacks(ImFontAtlas& atlas, float pixels) {
  for (const MappedFont& m : system_fonts()) {
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;
    config.MergeMode = true;
    config.FontNo = static_cast<ImU32>(m.font.index);
    auto* data = const_cast<unsigned char*>(m.bytes.data);
    const int size = static_cast<int>(m.bytes.size);
    if (m.font.bitmap_size <= 0.0f) {
      config.FontLoaderFlags = ImGuiFreeTypeLoaderFlags_LoadColor;
      atlas.AddFontFromMemoryTTF(data, size, pixels, &config);
      continue;
    }
    // Colour emoji come as bitmaps of one size, which FreeType does not
    // scale: each size is rasterised at the strike's size and drawn scaled.
    config.FontLoaderFlags = ImGuiFreeTypeLoaderFlags_LoadColor | ImGuiFreeTypeLoaderFlags_Bitmap;
    config.FontLoader = &strike_loader();
    atlas.AddFontFromMemoryTTF(data, size, pixels, &config);
  }
}

ImFont* with_fallback(ImFontAtlas& atlas, const std::uint8_t* data, std::size_t size, float pixels) {
  ImFont* font = add(atlas, data, size, pixels, false);
  add(atlas, fonts::dejavu_sans, fonts::dejavu_sans_size, pixels, true);
  add_system_fallbacks(atlas, pixels);
  return font;
}

}  // namespace

void find_fonts_ahead() { (void)system_fonts(); }

Fonts load_fonts(ImFontAtlas& atlas) {
  Fonts fonts;
  fonts.ui = add(atlas, fonts::dejavu_sans, fonts::dejavu_sans_size, UI_TEXT_SIZE, false);
  add_system_fallbacks(atlas, UI_TEXT_SIZE);
  fonts.mono = with_fallback(atlas, fonts::dejavu_sans_mono, fonts::dejavu_sans_mono_size, CODE_TEXT_SIZE);
  fonts.mono_italic =
      with_fallback(atlas, fonts::dejavu_sans_mono_oblique, fonts::dejavu_sans_mono_oblique_size, CODE_TEXT_SIZE);
  return fonts;
}

}  // namespace gui

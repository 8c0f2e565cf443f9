#include <algorithm>
#include <string_view>
#include <vector>

#include "../imgui_fixture.hpp"

namespace gui::testing {
namespace {

using FontsTest = ImGuiFixture;

// Every mark and accented letter the window shows must come from a font, not
// as the fallback box.
TEST_F(FontsTest, EveryMarkTheWindowShowsHasAGlyph) {
  frame([&] {
    for (ImFont* font : {fonts.ui, fonts.mono, fonts.mono_italic}) {
      ImFontBaked* baked = font->GetFontBaked(14.0f);
      for (ImWchar c : {U'—', U'●', U'✕', U'⟳', U'▾', U'▸', U'·', U'›', U'“', U'”', U'ã', U'ç', U'é', U'í'}) {
        EXPECT_NE(baked->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << static_cast<unsigned>(c);
      }
    }
  });
}

}  // namespace
}  // namespace gui::testing

#include "gui/views/fonts/system_fonts.hpp"

namespace gui::testing {
namespace {

// Scripts and emoji the embedded fonts lack come from the system's fonts
// (Debian's fonts-noto-cjk and fonts-noto-color-emoji in the tests), drawn
// as glyphs, not as the fallback box; without them nothing else changes.
TEST_F(FontsTest, TheSystemsFontsGiveTheGlyphsOursLack) {
  const std::vector<SystemFont> system = find_system_fonts();
  const auto has_font = [&](std::string_view part) {
    return std::any_of(system.begin(), system.end(), [&](const SystemFont& f) { return f.path.find(part) != std::string::npos; });
  };
  frame([&] {
    for (ImFont* font : {fonts.ui, fonts.mono}) {
      ImFontBaked* baked = font->GetFontBaked(14.0f);
      EXPECT_NE(baked->FindGlyphNoFallback(U'é'), nullptr);
      EXPECT_NE(baked->FindGlyphNoFallback(U'\u2713'), nullptr);   // ✓
      EXPECT_NE(baked->FindGlyphNoFallback(U'\U0001F600'), nullptr);  // 😀, in DejaVu Sans
      if (has_font("CJK")) {
        for (ImWchar c : {U'漢', U'字', U'か', U'な', U'한', U'글'})
          EXPECT_NE(baked->FindGlyphNoFallback(c), nullptr) << "U+" << std::hex << static_cast<unsigned>(c);
      }
      if (has_font("Emoji")) {
        // Colour emoji from a font of bitmaps, at every text size, scaled to it.
        for (float size : {12.0f, 14.0f}) {
          const ImFontGlyph* crab = font->GetFontBaked(size)->FindGlyphNoFallback(U'\U0001F980');
          ASSERT_NE(crab, nullptr) << size;
          EXPECT_TRUE(crab->Colored) << crab->Visible << " " << crab->X0 << "," << crab->Y0 << " " << crab->X1 << "," << crab->Y1 << " adv " << crab->AdvanceX << " src " << crab->SourceIdx;
          EXPECT_LE(crab->Y1 - crab->Y0, size * 1.5f);
        }
      }
    }
  });
  if (!has_font("CJK") || !has_font("Emoji")) GTEST_SKIP() << "fonts-noto-cjk or fonts-noto-color-emoji not installed";
}

}  // namespace
}  // namespace gui::testing

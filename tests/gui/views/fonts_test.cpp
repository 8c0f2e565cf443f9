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

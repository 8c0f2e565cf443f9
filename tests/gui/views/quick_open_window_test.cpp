/*
 * Opens quick open with Ctrl+P over a workspace of numbered files and checks how keys, typed text
 * and clicks move the highlight and pick a file. Input is queued by press() and type() and takes
 * effect in the next step(), so several presses can be checked at once. Results show in
 * app->quick_open while it is open, then in the active document.
 */
#include <cstdio>

#include "../desktop_fixture.hpp"

namespace gui::testing {
namespace {

class QuickOpenTest : public DesktopFixture {
 protected:
  // Seventy files f00.txt … f69.txt in the workspace root.
  void start_with_files() {
    // Two digits make name order the same as number order, so with an empty query row 3 is
    // f03.txt. The files exist before start(), ready for the app's first listing.
    for (int i = 0; i < 70; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "f%02d.txt", i);
      ws.write(name, name);
    }
    start();
    step();
  }
  // at() throws if no document was opened, so a failed open fails the test instead of reading out
  // of range.
  std::string active_name() const { return app->documents.at(app->active).display_name(); }
};

TEST_F(QuickOpenTest, ArrowsMoveTheHighlightWithinTheResultsAndEnterOpensIt) {
  start_with_files();
  chord(ImGuiKey_P);
  ASSERT_TRUE(app->quick_open);
  ASSERT_NE(shown("quick_open"), nullptr);
  press(ImGuiKey_UpArrow);  // already on the first
  step();
  EXPECT_EQ(app->quick_open->selected, 0u);
  press(ImGuiKey_DownArrow);
  press(ImGuiKey_DownArrow);
  press(ImGuiKey_DownArrow);
  press(ImGuiKey_UpArrow);
  step();
  EXPECT_EQ(app->quick_open->selected, 2u);

  type("9.");  // f09, f19 … f69
  step();
  // Twelve presses exceed the six steps from index 0 to 6, so the highlight must stop at the end,
  // not wrap.
  for (int i = 0; i < 12; ++i) press(ImGuiKey_DownArrow);
  step();
  EXPECT_EQ(app->quick_open->selected, 6u);  // the last of seven
  press(ImGuiKey_Enter);
  step();
  EXPECT_FALSE(app->quick_open);
  EXPECT_EQ(shown("quick_open"), nullptr);
  EXPECT_EQ(active_name(), "f69.txt");
  EXPECT_EQ(app->status, (ws / "f69.txt").string());
}

TEST_F(QuickOpenTest, EscapeClosesWithoutOpeningAndNoOtherWidgetSeesTheFourKeys) {
  start_with_files();
  chord(ImGuiKey_P);
  bool seen = false;
  const auto probe = [&] {
    for (ImGuiKey k : {ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_Enter, ImGuiKey_Escape})
      seen |= ImGui::IsKeyPressed(k, ImGuiInputFlags_None, 0x51e1d) || ImGui::IsKeyPressed(k, false);
  };
  press(ImGuiKey_DownArrow);
  step(false, probe);
  press(ImGuiKey_Escape);
  step(false, probe);
  EXPECT_FALSE(seen);
  EXPECT_FALSE(app->quick_open);
  EXPECT_EQ(shown("quick_open"), nullptr);
  EXPECT_TRUE(app->documents.empty());
}

TEST_F(QuickOpenTest, ListsTheFirstSixtyResultsInAnAreaAtMost290High) {
  start_with_files();
  chord(ImGuiKey_P);
  ImGuiWindow* list = shown("quick_open/results");
  ASSERT_NE(list, nullptr);
  // 60 rows of 13 with 59 gaps of 4 make 1016, far more than 290, so the list has to scroll.
  EXPECT_FLOAT_EQ(list->ContentSize.y, 60 * 13.0f + 59 * 4.0f);
  EXPECT_LE(list->Size.y, 290.0f);
  const ImGuiWindow* window = ImGui::FindWindowByName("quick_open");
  EXPECT_EQ(window->Size.x, 620.0f);
  EXPECT_EQ(window->Size.y, 360.0f);
  EXPECT_EQ(window->Pos.x + 310.0f, ImGui::GetMainViewport()->WorkSize.x / 2);  // centred, 70 below the top
  EXPECT_EQ(window->Pos.y, 70.0f);
}

TEST_F(QuickOpenTest, AClickOnARowOpensIt) {
  start_with_files();
  chord(ImGuiKey_P);
  click(result_row(3));
  EXPECT_FALSE(app->quick_open);
  EXPECT_EQ(active_name(), "f03.txt");
}

TEST_F(QuickOpenTest, KeysStillActAfterFocusMovesAwayFromTheQuery) {
  start_with_files();
  chord(ImGuiKey_P);
  click(ImVec2(700, 600));  // the central area
  EXPECT_FALSE(ImGui::GetIO().WantTextInput);
  type("zz");
  press(ImGuiKey_DownArrow);
  step();
  // The typed letters found no field, so the list is unfiltered and one press down reaches index
  // 1, f01.txt.
  EXPECT_EQ(app->quick_open->query, "");
  EXPECT_EQ(app->quick_open->selected, 1u);
  press(ImGuiKey_Enter);
  step();
  EXPECT_EQ(active_name(), "f01.txt");
}

TEST_F(QuickOpenTest, WithoutAWorkspaceEnterOnlyCloses) {
  // This folder is never created, so Enter has no result to open.
  start(ws / "nada");
  chord(ImGuiKey_P);
  ASSERT_TRUE(app->quick_open);
  press(ImGuiKey_Enter);
  step();
  EXPECT_FALSE(app->quick_open);
  EXPECT_TRUE(app->documents.empty());
}

}  // namespace
}  // namespace gui::testing

namespace gui::testing {
namespace {

TEST_F(QuickOpenTest, TheHighlightedRowStaysInViewAsTheArrowsMoveIt) {
  start_with_files();
  chord(ImGuiKey_P);
  const auto in_view = [&](std::size_t row) {
    const ImGuiWindow* list = shown("quick_open/results");
    // Rows repeat every 17: row 25 spans 425 to 438, below an unscrolled list of at most 290, so
    // it shows only if the list followed the highlight.
    const float top = static_cast<float>(row) * (13.0f + 4.0f), bottom = top + 13.0f;
    return list->Scroll.y <= top && bottom <= list->Scroll.y + list->InnerRect.GetHeight();
  };
  for (int i = 0; i < 25; ++i) press(ImGuiKey_DownArrow);
  step();
  ASSERT_EQ(app->quick_open->selected, 25u);
  EXPECT_TRUE(in_view(25));
  // What Enter opens is the row the user sees highlighted.
  const ImVec2 at = result_row(25);
  const ImGuiWindow* list = shown("quick_open/results");
  EXPECT_TRUE(list->InnerRect.Contains(at));
  for (int i = 0; i < 25; ++i) press(ImGuiKey_UpArrow);
  step();
  EXPECT_EQ(app->quick_open->selected, 0u);
  EXPECT_TRUE(in_view(0));
  EXPECT_EQ(shown("quick_open/results")->Scroll.y, 0.0f);
}

}  // namespace
}  // namespace gui::testing

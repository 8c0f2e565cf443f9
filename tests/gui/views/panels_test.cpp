#include <algorithm>

#include "../desktop_fixture.hpp"

namespace gui::testing {
namespace {

using PanelsTest = DesktopFixture;

TEST_F(PanelsTest, TabClicksActivateAndCrossesCloseOrAsk) {
  start();
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) app->open_file(ws.write(name, name));
  step();
  click(tab(0));
  EXPECT_EQ(app->active, 0u);

  click(tab(1, true));
  ASSERT_EQ(app->documents.size(), 2u);
  EXPECT_EQ(app->status, "Fechado: b.txt");
  EXPECT_EQ(app->documents[1].display_name(), "c.txt");

  retype(app->documents[1], "mudado");
  step();
  click(tab(1, true));  // the tab now reads "● c.txt"
  EXPECT_EQ(app->documents.size(), 2u);
  EXPECT_EQ(app->pending_close, app->documents[1].id);
  EXPECT_NE(shown("Fechar aba"), nullptr);
}

TEST_F(PanelsTest, ExplorerRowsToggleFoldersOpenFilesAndReloadFindsNewFiles) {
  ws.write("src/main.c", "int x;\n");
  ws.write("zeta.txt", "z");
  start();
  step();
  // Rows: src, main.c (depth 1), zeta.txt.
  click(tree_row(1, 1));
  ASSERT_EQ(app->documents.size(), 1u);
  EXPECT_EQ(app->documents[0].path, ws / "src" / "main.c");

  click(tree_row(0));
  EXPECT_TRUE(app->tree->is_collapsed(ws / "src"));
  EXPECT_EQ(app->tree->visible_rows().size(), 2u);
  click(tree_row(1));  // now zeta.txt
  EXPECT_EQ(app->documents.size(), 2u);
  EXPECT_EQ(app->documents[1].display_name(), "zeta.txt");

  ws.write("novo.txt", "");
  ImGuiWindow* explorer = shown("##explorer");
  ASSERT_NE(explorer, nullptr);
  // The reload button sits at the right end of the header row.
  click(ImVec2(explorer->Pos.x + explorer->Size.x - 12.0f, explorer->Pos.y + 2.0f + 4.0f + 7.0f));
  EXPECT_FALSE(app->tree->is_collapsed(ws / "src"));
  EXPECT_EQ(app->tree->entries.size(), 4u);
}

TEST_F(PanelsTest, CtrlBHidesTheExplorerAndTheCentralAreaTakesTheWidth) {
  start();
  step();
  EXPECT_EQ(shown("##central")->Pos.x, 240.0f);
  chord(ImGuiKey_B);
  EXPECT_EQ(shown("##explorer"), nullptr);
  EXPECT_EQ(shown("##central")->Pos.x, 0.0f);
  chord(ImGuiKey_B);
  EXPECT_EQ(shown("##central")->Pos.x, 240.0f);
}

}  // namespace
}  // namespace gui::testing

namespace gui::testing {
namespace {

TEST_F(PanelsTest, TheExplorerEdgeDragsBetween150And420) {
  ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasMouseCursors;  // as the window shell's backend
  start();
  step();
  float edge = 240.0f;
  for (float to : {380.0f, 600.0f, 50.0f}) {
    mouse_move(edge - 1.0f, 300.0f);
    step();
    mouse_button(0, true);
    step();
    mouse_move(to, 300.0f);
    step();
    mouse_button(0, false);
    step();
    edge = shown("##explorer")->Size.x;
    EXPECT_NEAR(edge, std::clamp(to, 150.0f, 420.0f), 1.0f) << to;
  }
}

}  // namespace
}  // namespace gui::testing

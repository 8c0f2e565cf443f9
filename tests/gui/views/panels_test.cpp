#include <algorithm>
#include <cstdio>

#include "../desktop_fixture.hpp"
#include "gui/views/panels.hpp"
#include "text/visible.hpp"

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

// Forty tabs overflow the strip: the active one is brought fully into view
// whenever it changes, and arrows at the strip's end stand in for a bar.
TEST_F(PanelsTest, TheTabStripKeepsTheActiveTabInViewAndOffersArrows) {
  start();
  step();
  EXPECT_EQ(shown("##top_bar/##tabs_left"), nullptr);  // no arrows while the tabs fit
  char name[32];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(name, sizeof name, "arquivo_%02d.txt", i);
    app->open_file(ws.write(name, "x"));
  }
  step();
  const auto fully_shown = [&](std::size_t i) {
    const ImGuiWindow* strip = shown("##top_bar/tabs");
    const float start = tab(i).x - text_width(app->documents[i].display_name().c_str()) / 2;
    const float end = tab(i, true).x + (text_width("✕", 11.0f) + 6.0f) / 2;
    return !strip->ScrollbarX && start >= strip->Pos.x - 0.5f && end <= strip->Pos.x + strip->Size.x + 0.5f;
  };
  ASSERT_EQ(app->active, 39u);
  EXPECT_GT(shown("##top_bar/tabs")->Scroll.x, 0.0f);
  EXPECT_TRUE(fully_shown(39));
  click(tab(39));
  EXPECT_EQ(app->active, 39u);

  app->active = 0;  // as the explorer does on opening an open file
  step();
  EXPECT_EQ(shown("##top_bar/tabs")->Scroll.x, 0.0f);
  EXPECT_TRUE(fully_shown(0));

  // Ctrl+W on the first tab: the next becomes active and stays in view.
  app->active = 39;
  step();
  chord(ImGuiKey_W);
  ASSERT_EQ(app->documents.size(), 39u);
  EXPECT_EQ(app->active, 38u);
  EXPECT_TRUE(fully_shown(38));

  // The left arrow scrolls back a tab at a time; the right one is then live again.
  const ImGuiWindow* bar = shown("##top_bar");
  ASSERT_NE(bar, nullptr);
  const float before = shown("##top_bar/tabs")->Scroll.x;
  const ImGuiWindow* strip = shown("##top_bar/tabs");
  const float arrow = strip->Size.y;
  click(ImVec2(strip->Pos.x + strip->Size.x + 2.0f + arrow / 2, strip->Pos.y + arrow / 2));
  const float after = shown("##top_bar/tabs")->Scroll.x;
  EXPECT_LT(after, before);
  EXPECT_GT(after, before - 300.0f);

  // The wheel over the strip scrolls it too, within its ends.
  mouse_move(strip->Pos.x + 100.0f, strip->Pos.y + arrow / 2);
  ImGui::GetIO().AddMouseWheelEvent(0.0f, 100.0f);
  step();
  EXPECT_EQ(shown("##top_bar/tabs")->Scroll.x, 0.0f);
}

// The status bar at the window's default and smallest widths: the left part
// never reaches the right one, and the message stays whole as long as
// shortening the path, the right part and the name can make room.
TEST_F(PanelsTest, StatusTextsGiveWayInOrderAndNeverOverprint) {
  start();
  step();
  // A workspace path of 140 characters.
  const std::string dir = "/home/usuario/projetos/cliente-exemplo/repositorio-principal/servicos/autenticacao/src/modulos/"
                          "compartilhados/utilitarios/internos";
  const std::string message = "Erro ao abrir laco.txt: Too many levels of symbolic links";
  const std::string name_255(251, 'n');
  struct Case {
    std::string path;
    float room;
    bool message_whole, path_shortened, right_whole;
  } cases[] = {
      {"/tmp/a.txt", 1084.0f, true, false, true},
      {dir + "/laco.txt", 1084.0f, true, true, true},
      {dir + "/laco.txt", 624.0f, true, true, true},
      {dir + "/laco.txt", 420.0f, true, true, false},
      {dir + "/" + name_255 + ".txt", 624.0f, true, true, false},
      {dir + "/" + name_255 + ".txt", 300.0f, false, true, false},
  };
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  for (const Case& c : cases) {
    StatusTexts t;
    float left = 0, right = 0, dash = 0;
    frame([&] {
      update(*app, fonts, false);
      ImGui::PushFont(nullptr, 12.0f);
      const auto width = [](std::string_view s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x; };
      t = fit_status({c.path, message, "Ln 1, Col 1", "Texto sem formatação", "UTF-8"}, c.room, spacing, width);
      dash = width("—");
      left = width(t.path) + (t.message.empty() ? 0 : 2 * spacing + dash + width(t.message));
      right = t.right.empty() ? 0 : 2 * spacing + width(t.right);
      ImGui::PopFont();
    });
    SCOPED_TRACE(c.path.substr(c.path.size() > 20 ? c.path.size() - 20 : 0) + " in " + std::to_string(c.room));
    EXPECT_LE(left + right, c.room);
    EXPECT_EQ(t.message == message, c.message_whole) << t.message;
    if (!c.message_whole) {
      EXPECT_TRUE(t.message.ends_with("…")) << t.message;
    }
    EXPECT_EQ(t.path != c.path, c.path_shortened) << t.path;
    if (c.path_shortened) {
      EXPECT_TRUE(t.path.starts_with("…/")) << t.path;
    }
    EXPECT_EQ(t.right == "Ln 1, Col 1   Texto sem formatação   UTF-8", c.right_whole) << t.right;
    // The language gives way first, the position last.
    if (!c.right_whole && !t.right.empty()) {
      EXPECT_TRUE(t.right.starts_with("Ln 1, Col 1")) << t.right;
    }
    EXPECT_TRUE(t.path.ends_with(".txt")) << t.path;
  }
}

// As drawn: every glyph of the left part (path and message colours) lies
// left of every glyph of the right part (the caret text's colour), with
// the message's last characters on screen.
TEST_F(PanelsTest, TheDrawnStatusBarKeepsItsTwoPartsApart) {
  start();
  const std::string deep = "projetos/cliente-exemplo/repositorio-principal/servicos/autenticacao/src/modulos/"
                           "compartilhados/utilitarios/internos/laco.txt";
  app->open_file(ws.write(deep, "x"));
  app->status = "Erro ao abrir laco.txt: Too many levels of symbolic links";
  for (const float width : {1100.0f, 640.0f}) {
    float left_end = 0, right_start = 1e9f;
    const ImU32 left_colours[] = {ImGui::ColorConvertFloat4ToU32(TEXT_COLOUR), ImGui::ColorConvertFloat4ToU32(DIM_TEXT)};
    const ImU32 right_colour = ImGui::ColorConvertFloat4ToU32(CARET_TEXT);
    ImGui::GetMainViewport()->WorkSize.x = width;
    frame([&] {
      ImGui::GetMainViewport()->WorkSize.x = width;
      update(*app, fonts, false);
    });
    frame([&] {
      ImGui::GetMainViewport()->WorkSize.x = width;
      update(*app, fonts, false);
      ImGuiWindow* bar = shown("##status_bar");
      ASSERT_NE(bar, nullptr);
      for (const ImDrawVert& v : bar->DrawList->VtxBuffer) {
        if (v.col == left_colours[0] || v.col == left_colours[1]) left_end = std::max(left_end, v.pos.x);
        if (v.col == right_colour) right_start = std::min(right_start, v.pos.x);
      }
    });
    EXPECT_LT(left_end, right_start) << width;
    EXPECT_LT(right_start, width) << width;
  }
}

// A name with a line break, a control character or a direction override
// takes one row everywhere, each such character drawn as a visible mark.
TEST_F(PanelsTest, NamesWithControlAndDirectionCharactersTakeOneRow) {
#ifdef _WIN32
  // Windows refuses control characters in names; a direction override it takes.
  const char* names[] = {"fatura\xE2\x80\xAEtxt.exe"};
#else
  const char* names[] = {"linha\nquebrada.txt", "sino\x07.txt", "fatura\xE2\x80\xAEtxt.exe"};
#endif
  const std::size_t count = std::size(names);
  for (const char* n : names) ws.write(n, "x");
  start();
  for (const char* n : names) app->open_file(ws / n);
  step();
  const ImGuiWindow* tree = shown("##explorer/tree");
  ASSERT_NE(tree, nullptr);
  EXPECT_FLOAT_EQ(tree->ContentSize.y, static_cast<float>(count) * line_height() + static_cast<float>(count - 1) * 4.0f);
  // The strip lays each tab out as one line of its visible label.
  float total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string label = text::visible_text(app->documents[i].display_name());
    EXPECT_EQ(label.find_first_of("\n\x07"), std::string::npos);
    EXPECT_EQ(label.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_NE(label.find("\xEF\xBF\xBD"), std::string::npos);
    total += text_width(label.c_str()) + 6.0f + text_width("✕", 11.0f) + 6.0f + (i ? 4.0f : 0.0f);
  }
  EXPECT_NEAR(shown("##top_bar/tabs")->ContentSize.x, total, 0.5f);
}

}  // namespace
}  // namespace gui::testing

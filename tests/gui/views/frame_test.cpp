/*
 * Drives whole frames of the desktop app with queued keys, clicks and close requests, then checks
 * what each leaves in the app's state, in open dialogs and on disk. A test calls start(), opens
 * documents, and feeds input that chord(), click() or step() carries through frames. The
 * FrameResult these return tells whether the window is to close or a close request is refused.
 */
#include "../desktop_fixture.hpp"

namespace gui::testing {
namespace {

using FrameTest = DesktopFixture;

// A widget that reads keys under its own owner id, as the code field does.
constexpr ImGuiID FIELD = 0x51e1d;

TEST_F(FrameTest, EachShortcutRunsItsCommandAndNoWidgetSeesItsKey) {
  struct Case {
    ImGuiKey key;
    std::function<void(const FrameResult&)> check;
  };
  const Case cases[] = {
      {ImGuiKey_S, [&](const FrameResult&) { EXPECT_EQ(app->status, "Salvo: a.txt"); }},
      {ImGuiKey_B, [&](const FrameResult&) { EXPECT_FALSE(app->show_explorer); }},
      {ImGuiKey_P, [&](const FrameResult&) { EXPECT_TRUE(app->quick_open); }},
      {ImGuiKey_W,
       [&](const FrameResult&) {
         EXPECT_TRUE(app->documents.empty());
         EXPECT_EQ(app->status, "Fechado: a.txt");
       }},
      {ImGuiKey_Q, [&](const FrameResult& r) { EXPECT_TRUE(r.close_window && app->quit_confirmed); }},
  };
  // Each case starts over because commands leave lasting state: after Ctrl+W, for instance, no
  // document is left to save.
  for (const Case& c : cases) {
    start();
    app->open_file(ws.write("a.txt", "a"));
    step();
    bool seen = false;
    const FrameResult r = chord(c.key, [&] {
      // Asks once under a foreign owner id and once without naming an owner; |= keeps a hit from
      // any frame of the chord.
      seen |= ImGui::IsKeyPressed(c.key, ImGuiInputFlags_None, FIELD) || ImGui::IsKeyPressed(c.key, false);
    });
    c.check(r);
    EXPECT_FALSE(seen) << ImGui::GetKeyName(c.key);
  }
}

TEST_F(FrameTest, ShortcutLettersNeverReachAFocusedField) {
  start();
  chord(ImGuiKey_P);
  ASSERT_TRUE(ImGui::GetIO().WantTextInput);  // the query field has focus
  type("ab");
  step();
  EXPECT_EQ(app->quick_open->query, "ab");

  // Even a platform that sends the letter as text with the chord types nothing.
  key(ImGuiMod_Ctrl, true);
  key(ImGuiKey_B, true);
  type("b");
  key(ImGuiKey_B, false);
  key(ImGuiMod_Ctrl, false);
  step();
  EXPECT_FALSE(app->show_explorer);
  EXPECT_EQ(app->quick_open->query, "ab");

  // Ctrl+P again starts afresh.
  chord(ImGuiKey_P);
  EXPECT_EQ(app->quick_open->query, "");
  EXPECT_TRUE(ImGui::GetIO().WantTextInput);
}

TEST_F(FrameTest, ShortcutLettersAndQuickOpenKeysNeverReachTheCodeField) {
  start();
  app->open_file(ws.write("a.txt", "um\ndois\ntres\n"));
  step();
  // Ctrl+B comes twice so that the explorer is hidden and then shown again.
  for (ImGuiKey k : {ImGuiKey_S, ImGuiKey_B, ImGuiKey_B}) {
    key(ImGuiMod_Ctrl, true);
    key(k, true);
    type(ImGui::GetKeyName(k));
    key(k, false);
    key(ImGuiMod_Ctrl, false);
    step();
  }
  EXPECT_EQ(app->documents[0].text, "um\ndois\ntres\n");
  EXPECT_EQ(app->status, "Salvo: a.txt");

  chord(ImGuiKey_P);
  press(ImGuiKey_DownArrow);
  press(ImGuiKey_DownArrow);
  step();
  EXPECT_EQ(app->cursor_line, 1u);
  press(ImGuiKey_Escape);
  step();
  press(ImGuiKey_DownArrow);  // the field has its keys back
  step();
  EXPECT_EQ(app->cursor_line, 2u);
}

TEST_F(FrameTest, ACloseRequestPassesOnlyWithoutUnsavedChangesOrAfterConfirmation) {
  start();
  app->open_file(ws.write("a.txt", "a"));
  EXPECT_FALSE(step(true).cancel_close);
  EXPECT_TRUE(app->quit_confirmed);

  start();
  app->open_file(ws / "a.txt");
  // Changes only the text in memory; the file still holds the "a" written in the first half.
  retype(app->documents[0], "changed");
  EXPECT_TRUE(step(true).cancel_close);
  EXPECT_TRUE(app->show_quit_dialog);
  EXPECT_FALSE(app->quit_confirmed);
  ASSERT_NE(shown("Sair"), nullptr);

  // "Sair sem salvar" asks the window to close; that request then passes.
  click(dialog_button("Sair", {"Sair sem salvar", "Cancelar"}, "Sair sem salvar"));
  EXPECT_FALSE(app->show_quit_dialog);
  EXPECT_TRUE(app->quit_confirmed);
  // The document is still unsaved here, so it is quit_confirmed that lets the request through.
  EXPECT_FALSE(step(true).cancel_close);
  EXPECT_EQ(ws.read("a.txt"), "a");
}

TEST_F(FrameTest, QuitDialogCancelOnlyClosesTheDialog) {
  start();
  app->open_file(ws.write("a.txt", "a"));
  retype(app->documents[0], "b");
  chord(ImGuiKey_Q);
  ASSERT_TRUE(app->show_quit_dialog);
  ASSERT_NE(shown("Sair"), nullptr);
  const FrameResult r = click(dialog_button("Sair", {"Sair sem salvar", "Cancelar"}, "Cancelar"));
  // Cancel must undo nothing but the dialog: the edit stays and quitting remains unconfirmed.
  EXPECT_FALSE(r.close_window);
  EXPECT_FALSE(app->show_quit_dialog);
  EXPECT_FALSE(app->quit_confirmed);
  EXPECT_EQ(app->documents[0].text, "b");
  EXPECT_EQ(shown("Sair"), nullptr);
}

}  // namespace
}  // namespace gui::testing

#include "../desktop_fixture.hpp"

namespace gui::testing {
namespace {

class CloseTabDialogTest : public DesktopFixture {
 protected:
  // Tabs a.txt, b.txt, c.txt; `modified` gets unsaved changes and Ctrl+W.
  void open_three_and_close(std::size_t modified) {
    start();
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) app->open_file(ws.write(name, "disco"));
    retype(app->documents[modified], "novo");
    app->active = modified;
    chord(ImGuiKey_W);
    ASSERT_TRUE(app->pending_close);
    ASSERT_NE(shown("Fechar aba"), nullptr);
  }
  FrameResult press_button(std::string_view label) {
    return click(dialog_button("Fechar aba", {"Salvar e fechar", "Descartar", "Cancelar"}, label));
  }
  std::vector<std::string> tab_names() const {
    std::vector<std::string> names;
    for (const Document& d : app->documents) names.push_back(d.display_name());
    return names;
  }
};

TEST_F(CloseTabDialogTest, EachButtonDoesWhatItSays) {
  struct Case {
    std::string_view button;
    std::vector<std::string> tabs_after;
    std::string on_disk;
  };
  const Case cases[] = {
      {"Salvar e fechar", {"a.txt", "c.txt"}, "novo"},
      {"Descartar", {"a.txt", "c.txt"}, "disco"},
      {"Cancelar", {"a.txt", "b.txt", "c.txt"}, "disco"},
  };
  for (const Case& c : cases) {
    open_three_and_close(1);
    const std::string status_before = app->status;
    press_button(c.button);
    EXPECT_FALSE(app->pending_close) << c.button;
    EXPECT_EQ(shown("Fechar aba"), nullptr) << c.button;
    EXPECT_EQ(tab_names(), c.tabs_after) << c.button;
    EXPECT_EQ(ws.read("b.txt"), c.on_disk) << c.button;
    EXPECT_EQ(app->status, c.button == "Cancelar" ? status_before : "Fechado: b.txt") << c.button;
  }
}

TEST_F(CloseTabDialogTest, SaveAndCloseThatCannotWriteSaysSoAndKeepsTheDialog) {
  open_three_and_close(1);
  std::filesystem::remove(ws / "b.txt");
  std::filesystem::create_directory(ws / "b.txt");  // nothing can be written there
  press_button("Salvar e fechar");
  EXPECT_TRUE(app->status.starts_with("Erro ao salvar b.txt: ")) << app->status;
  EXPECT_TRUE(app->pending_close);
  EXPECT_NE(shown("Fechar aba"), nullptr);
  EXPECT_EQ(app->documents.size(), 3u);
  EXPECT_TRUE(app->documents[1].is_modified());
}

TEST_F(CloseTabDialogTest, TheDialogFollowsItsDocumentWhenTabsToItsLeftClose) {
  open_three_and_close(2);
  app->close_tab(0);  // c.txt is now the second tab
  step();
  press_button("Salvar e fechar");
  EXPECT_EQ(tab_names(), (std::vector<std::string>{"b.txt"}));
  EXPECT_EQ(ws.read("c.txt"), "novo");
  EXPECT_EQ(ws.read("b.txt"), "disco");
}

TEST_F(CloseTabDialogTest, WhenItsDocumentIsGoneEveryButtonOnlyClosesTheDialog) {
  for (std::string_view button : {"Salvar e fechar", "Descartar", "Cancelar"}) {
    open_three_and_close(2);
    retype(app->documents[2], "disco");  // typed back, then closed without asking
    app->close_tab(2);
    retype(app->documents[1], "outro");
    step();
    press_button(button);
    EXPECT_FALSE(app->pending_close) << button;
    EXPECT_EQ(tab_names(), (std::vector<std::string>{"a.txt", "b.txt"})) << button;
    EXPECT_EQ(ws.read("b.txt"), "disco") << button;
  }
}

// Saving over a file another program changed since it was read or written
// asks first, in the changed-file dialog.
class ChangedFileDialogTest : public DesktopFixture {
 protected:
  // Tabs a.txt and b.txt, b.txt active with unsaved changes.
  void open_two() {
    start();
    for (const char* name : {"a.txt", "b.txt"}) app->open_file(ws.write(name, "disco"));
    retype(app->documents[1], "novo");
  }
  FrameResult press_button(std::string_view label) {
    return click(dialog_button("Arquivo alterado", {"Sobrescrever", "Cancelar"}, label));
  }
};

TEST_F(ChangedFileDialogTest, CtrlSAsksBeforeOverwritingAndEachButtonDoesWhatItSays) {
  struct Case {
    std::string_view button;
    std::string on_disk;
    std::string status;
  };
  const Case cases[] = {
      {"Sobrescrever", "novo", "Salvo: b.txt"},
      {"Cancelar", "de outro programa", ""},  // the status of opening b.txt stays
  };
  for (const Case& c : cases) {
    open_two();
    ws.write("b.txt", "de outro programa");
    chord(ImGuiKey_S);
    ASSERT_NE(shown("Arquivo alterado"), nullptr) << c.button;
    EXPECT_EQ(ws.read("b.txt"), "de outro programa") << c.button;
    const std::string opened = app->status;
    EXPECT_EQ(opened, (ws / "b.txt").string()) << "asking says nothing yet";
    press_button(c.button);
    EXPECT_EQ(shown("Arquivo alterado"), nullptr) << c.button;
    EXPECT_FALSE(app->pending_overwrite) << c.button;
    EXPECT_EQ(ws.read("b.txt"), c.on_disk) << c.button;
    EXPECT_EQ(app->status, c.status.empty() ? opened : c.status) << c.button;
    EXPECT_EQ(app->documents[1].is_modified(), c.button == "Cancelar") << c.button;
  }
}

// Only a change counts: a file as it was read or last saved, or one that
// vanished (created again), is written at once. So is one changed and then
// overwritten: that write is the new reference.
TEST_F(ChangedFileDialogTest, UnchangedOrVanishedFilesAreWrittenAtOnce) {
  open_two();
  chord(ImGuiKey_S);
  EXPECT_EQ(app->status, "Salvo: b.txt");
  retype(app->documents[1], "mais");
  chord(ImGuiKey_S);
  EXPECT_EQ(app->status, "Salvo: b.txt");
  EXPECT_EQ(ws.read("b.txt"), "mais");

  ws.write("b.txt", "deles");
  retype(app->documents[1], "meu");
  chord(ImGuiKey_S);
  press_button("Sobrescrever");
  retype(app->documents[1], "meu de novo");
  chord(ImGuiKey_S);
  EXPECT_EQ(shown("Arquivo alterado"), nullptr);
  EXPECT_EQ(ws.read("b.txt"), "meu de novo");

  std::filesystem::remove(ws / "b.txt");
  retype(app->documents[1], "outra vez");
  chord(ImGuiKey_S);
  EXPECT_EQ(shown("Arquivo alterado"), nullptr);
  EXPECT_EQ(app->status, "Salvo: b.txt");
  EXPECT_EQ(ws.read("b.txt"), "outra vez");
}

// "Salvar e fechar" on a changed file asks too; overwriting then closes the tab.
TEST_F(ChangedFileDialogTest, SaveAndCloseAsksFirst) {
  for (std::string_view button : {"Sobrescrever", "Cancelar"}) {
    open_two();
    ws.write("b.txt", "de outro programa");
    chord(ImGuiKey_W);
    click(dialog_button("Fechar aba", {"Salvar e fechar", "Descartar", "Cancelar"}, "Salvar e fechar"));
    EXPECT_EQ(shown("Fechar aba"), nullptr) << button;
    ASSERT_NE(shown("Arquivo alterado"), nullptr) << button;
    EXPECT_EQ(ws.read("b.txt"), "de outro programa") << button;
    press_button(button);
    const bool overwrite = button == "Sobrescrever";
    EXPECT_EQ(ws.read("b.txt"), overwrite ? "novo" : "de outro programa") << button;
    EXPECT_EQ(app->documents.size(), overwrite ? 1u : 2u) << button;
    if (overwrite) {
      EXPECT_EQ(app->status, "Fechado: b.txt");
    }
    EXPECT_FALSE(app->pending_close) << button;
  }
}

// Overwriting for "Salvar e fechar" that then cannot write brings the
// close-tab dialog back, as a failed "Salvar e fechar" keeps it.
TEST_F(ChangedFileDialogTest, SaveAndCloseThatCannotOverwriteKeepsTheTab) {
  start();
  app->open_file(ws.write("sub/b.txt", "disco"));
  retype(app->documents[0], "novo");
  ws.write("sub/b.txt", "de outro programa");
  chord(ImGuiKey_W);
  click(dialog_button("Fechar aba", {"Salvar e fechar", "Descartar", "Cancelar"}, "Salvar e fechar"));
  ASSERT_NE(shown("Arquivo alterado"), nullptr);
  std::filesystem::remove_all(ws / "sub");
  press_button("Sobrescrever");
  EXPECT_TRUE(app->status.starts_with("Erro ao salvar b.txt: ")) << app->status;
  EXPECT_EQ(shown("Arquivo alterado"), nullptr);
  EXPECT_NE(shown("Fechar aba"), nullptr);
  EXPECT_EQ(app->documents.size(), 1u);
  EXPECT_TRUE(app->documents[0].is_modified());
}

}  // namespace
}  // namespace gui::testing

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

}  // namespace
}  // namespace gui::testing

// The frame's chrome and overlays, checked cell by cell against the layout:
// tab bar, explorer, welcome screen, status bar, find bar, quick open.
#include <algorithm>
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "ui/palette.hpp"

namespace {

using namespace ui_test;
using term::Style;
namespace palette = ui::palette;

const term::Color THEME_BG = palette::theme_background();

TEST(Chrome, FolderWorkspaceOn80x24) {
  TempDir dir;
  dir.write("src/main.c", "int x;\n");
  dir.write("README.md", "# hi\n");
  app::App app(dir.path().string());
  app.status.clear();  // the folder message is covered by the status-bar tests
  const Screen s = draw(app);

  EXPECT_EQ(s.row(0), " tessary " + spaces(71));
  EXPECT_EQ(s.style(1, 0), Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::BAR_BG));
  EXPECT_EQ(s.style(79, 0).bg, palette::BAR_BG);

  // Explorer: 27 columns of list and the divider in the 28th.
  EXPECT_EQ(s.text(0, 1, 28), " PROJ " + spaces(21) + "│");
  EXPECT_EQ(s.text(0, 2, 28), "▾ src" + spaces(22) + "│");
  EXPECT_EQ(s.text(0, 3, 28), "  · main.c" + spaces(17) + "│");
  EXPECT_EQ(s.text(0, 4, 28), "· README.md" + spaces(16) + "│");
  EXPECT_EQ(s.text(27, 22, 1), "│");
  EXPECT_EQ(s.style(27, 1).fg, palette::DIVIDER);
  EXPECT_EQ(s.style(1, 1), Style{}.with_fg(palette::DIM_TEXT).with_bg(THEME_BG));  // title, editor focused
  EXPECT_EQ(s.style(2, 2).fg, palette::FOLDER);
  EXPECT_EQ(s.style(4, 3).fg, palette::FILE);
  // Row 0 of the list is selected whether or not the explorer has the focus.
  EXPECT_EQ(s.style(0, 2).bg, palette::ACCENT_BG);
  EXPECT_EQ(s.style(26, 2).bg, palette::ACCENT_BG);
  EXPECT_EQ(s.style(0, 3).bg, THEME_BG);

  // Welcome screen in the 52-column editor column.
  EXPECT_EQ(s.text(28, 1, 52), "tessary — editor de código no terminal" + spaces(14));
  EXPECT_EQ(s.text(28, 2, 52), spaces(52));
  EXPECT_EQ(s.text(28, 3, 52), "Ctrl+P  abrir arquivo (quick open)" + spaces(18));
  EXPECT_EQ(s.text(28, 4, 52), "Ctrl+E  focar explorador de arquivos" + spaces(16));
  EXPECT_EQ(s.text(28, 5, 52), "Ctrl+Q  sair" + spaces(40));
  EXPECT_EQ(s.style(28, 1), Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(THEME_BG));
  EXPECT_EQ(s.style(28, 3), Style{}.with_fg(palette::DIM_TEXT).with_bg(THEME_BG));

  EXPECT_EQ(s.row(23), "tessary" + spaces(45) + "Ctrl+P para abrir um arquivo");
  EXPECT_EQ(s.style(0, 23), Style{}.with_fg(palette::STATUS_LEFT).with_bg(palette::BAR_BG));
  EXPECT_EQ(s.style(79, 23), Style{}.with_fg(palette::STATUS_RIGHT).with_bg(palette::BAR_BG));
  EXPECT_FALSE(s.cursor);  // no tab, no overlay
}

TEST(Chrome, ColumnsFollowWidthAndExplorerToggle) {
  TempDir dir;
  dir.write("a.txt", "a\n");
  struct Case {
    int width;
    bool show_explorer;
    int editor_x;  // where the welcome title starts
  } cases[] = {{80, true, 28}, {40, true, 20}, {80, false, 0}, {40, false, 0}};
  for (const Case& c : cases) {
    app::App app(dir.path().string());
    app.show_explorer = c.show_explorer;
    const Screen s = draw(app, c.width);
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.show_explorer);
    EXPECT_EQ(s.text(c.editor_x, 1, 7), "tessary");
    if (c.show_explorer) {
      EXPECT_EQ(s.text(c.editor_x - 1, 1, 1), "│");
    }
  }
}

TEST(Chrome, MissingPathLeavesTheExplorerColumnEmpty) {
  TempDir dir;
  app::App app((dir.path() / "nope").string());
  const Screen s = draw(app);
  for (int y = 1; y < 23; ++y) EXPECT_EQ(s.text(0, y, 28), spaces(28)) << y;
  EXPECT_EQ(s.style(27, 1), Style{}.with_bg(THEME_BG));
  EXPECT_EQ(s.text(28, 1, 7), "tessary");
  EXPECT_EQ(s.text(0, 23, 32), "tessary   —   Caminho não encont");
}

TEST(Chrome, ExplorerTitle) {
  TempDir dir("Ação");
  std::filesystem::create_directories(dir.path() / "sub");
  struct Case {
    std::filesystem::path root;
    bool explorer_focused;
    std::string title;
    int cells;
    term::Color colour;
  } cases[] = {
      {dir.path(), false, " AÇÃO ", 6, palette::DIM_TEXT},
      {dir.path(), true, " AÇÃO ", 6, term::Color::white()},
      {dir.path() / "sub" / "..", false, " EXPLORER ", 10, palette::DIM_TEXT},
  };
  for (const Case& c : cases) {
    app::App app(c.root.string());
    if (c.explorer_focused) app.focus = app::Focus::Explorer;
    const Screen s = draw(app);
    EXPECT_EQ(s.text(0, 1, c.cells + 1), c.title + " ") << c.root;
    EXPECT_EQ(s.style(1, 1).fg, c.colour) << c.root;
  }
}

TEST(Chrome, ExplorerScrollsOnlyAsFarAsTheSelectionNeeds) {
  TempDir dir;
  for (int i = 0; i < 20; ++i) dir.write("d/x" + std::to_string(10 + i), "");
  for (int i = 0; i < 5; ++i) dir.write("f" + std::to_string(i), "");
  app::App app(dir.path().string());
  files::FileTree& tree = *app.tree;  // 26 rows: d, its 20 children, f0..f4; the list shows 21

  tree.selected = 20;
  EXPECT_EQ(draw(app).text(0, 22, 8), "  · x29 ");
  EXPECT_EQ(tree.scroll, 0u);

  tree.selected = 21;  // one below the last shown row
  Screen s = draw(app);
  EXPECT_EQ(tree.scroll, 1u);
  EXPECT_EQ(s.text(0, 2, 8), "  · x10 ");
  EXPECT_EQ(s.text(0, 22, 6), "· f0  ");
  EXPECT_EQ(s.style(0, 22).bg, palette::ACCENT_BG);

  tree.selected = 25;
  draw(app);
  EXPECT_EQ(tree.scroll, 5u);
  // Collapsing leaves 6 rows; the list keeps its position and shows fewer rows.
  tree.toggle_collapsed(tree.entries[0].path);
  s = draw(app);
  EXPECT_EQ(tree.scroll, 5u);
  EXPECT_EQ(s.text(0, 2, 6), "· f4  ");
  EXPECT_EQ(s.style(0, 2).bg, palette::ACCENT_BG);  // selection shown on the last row
  EXPECT_EQ(s.text(0, 3, 27), spaces(27));
}

TEST(Chrome, TabLabelsShowTheModifiedMarker) {
  TempDir dir;
  const auto a = dir.write("a.txt", "a\n");
  const auto b = dir.write("b.txt", "b\n");
  app::App app(dir.path().string());
  app.open_file(a);
  app.open_file(b);
  app.tabs[1].insert_char(U'x');

  Screen s = draw(app);
  EXPECT_EQ(s.text(0, 0, 17), " a.txt  ● b.txt  ");
  EXPECT_EQ(s.style(1, 0), Style{}.with_fg(palette::DIM_TEXT).with_bg(palette::BAR_BG));
  EXPECT_EQ(s.style(7, 0), Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::ACCENT_BG).with_bold());
  EXPECT_EQ(s.style(15, 0), Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::ACCENT_BG).with_bold());
  EXPECT_EQ(s.style(16, 0), Style{}.with_bg(palette::BAR_BG));

  app.save_active();
  s = draw(app);
  EXPECT_EQ(s.text(0, 0, 15), " a.txt  b.txt  ");
}

TEST(Chrome, StatusBarPutsPositionGrammarAndEncodingAtTheRightEdge) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 20; ++i) text += "linha\n";
  dir.write("notes.md", text);
  ChangeDir cd(dir.path());
  app::App app(std::string("notes.md"));
  app.tabs[0].cursor_row = 11;
  app.tabs[0].cursor_col = 4;
  app.tabs[0].insert_char(U'x');
  app.tabs[0].cursor_col = 4;
  app.save_active();

  Screen s = draw(app);
  const std::string right = "Ln 12, Col 5   Markdown   UTF-8";
  const std::string left = "notes.md   —   Salvo: notes.md";
  EXPECT_EQ(s.row(23), left + spaces(80 - 30 - 31) + right);

  // The message has priority: the right-hand parts give way to it, the
  // grammar first, then the encoding, then the position.
  const struct {
    std::size_t message;
    std::string right;
  } steps[] = {
      {80 - 15 - 2 - 31, right},
      {80 - 15 - 2 - 31 + 1, "Ln 12, Col 5   UTF-8"},
      {80 - 15 - 2 - 20, "Ln 12, Col 5   UTF-8"},
      {80 - 15 - 2 - 20 + 1, "Ln 12, Col 5"},
      {80 - 15 - 2 - 12 + 1, ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.message);
    app.status = std::string(step.message, 'm');
    s = draw(app);
    // 15 characters before the message ("—" is one, of three bytes).
    const int gap = 80 - 15 - static_cast<int>(step.message + step.right.size());
    EXPECT_EQ(s.row(23), "notes.md   —   " + app.status + spaces(gap) + step.right);
  }
  // Only with nothing left on the right is the message cut, at the edge.
  app.status = std::string(100, 'm');
  s = draw(app);
  EXPECT_EQ(s.row(23), "notes.md   —   " + std::string(80 - 15, 'm'));
  // On a narrow screen without a message the right text stays as far as it
  // fits beside a shortened name.
  app.status.clear();
  s = draw(app, 20);
  EXPECT_EQ(s.row(23), "no….md  Ln 12, Col 5");
}

// Whatever the path and name, at 80 columns the quit warning reads through
// "Ctrl+Q de novo", and a message naming a 255-byte file still shows.
TEST(Chrome, StatusBarMessageShowsBesideAnyName) {
  TempDir dir;
  const std::string long_name = std::string(251, 'n') + ".txt";
  const std::string warning =
      "Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo para sair mesmo assim";
  struct Case {
    std::string file;    // relative to the folder
    std::string status;
    std::string row;     // the whole row at 80 columns
  };
  const Case cases[] = {
      {"ro.txt", warning, "…/ro.txt   —   Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo par"},
      {long_name, warning, "nnnnn…nn.txt   —   Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo"},
      {long_name, "Salvo: " + long_name,
       "nnnnn…nn.txt   —   Salvo: " + std::string(80 - 26, 'n')},
      // A short message leaves the right text whole; the name takes the rest.
      {"a/" + long_name, "Desfazer",
       "nnnnnnnnnnnnnnn…nnnnnnnnnnn.txt   —   Desfazer  Ln 1, Col 1   Plain Text   UTF-8"},
      {"sub/" + std::string(60, 'p') + "/x.txt", warning,
       "…/x.txt   —   Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo para"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status + " / " + c.file.substr(0, 20));
    const fs::path file = dir.write(c.file, "x\n");
    app::App app(file.string());
    ASSERT_EQ(app.tabs.size(), 1u);
    app.status = c.status;
    const Screen s = draw(app);
    // Paths are shown with the separators they were given: the folder's are
    // the platform's own, a name's own "/" stays.
    std::string row = c.row;
    if (c.file.find('/') == std::string::npos)
      std::replace(row.begin(), row.end(), '/', static_cast<char>(fs::path::preferred_separator));
    EXPECT_EQ(s.row(23), row);
    if (c.status == warning) {
      EXPECT_NE(s.row(23).find("Ctrl+Q de novo"), std::string::npos);
    }
  }
}

// At 80 columns a long path would leave a message no room at all (the quit
// warning unseen): the path gives way from its start, keeping its last
// components, and only as far as the message needs.
TEST(Chrome, StatusBarShortensALongPathForTheMessage) {
  TempDir dir;
  const fs::path file = dir.write("um-nome-de-pasta-bem-comprido/outra/src/main.rs", "fn main() {}\n");
  ASSERT_GT(file.string().size(), 52u);
  app::App app(file.string());
  const std::string right = "Ln 1, Col 1   Rust   UTF-8";
  const std::string warning =
      "Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo para sair mesmo assim";
  struct Case {
    std::string status;
    std::string left;  // the 52 characters before the two spaces and the right text
  };
#ifdef _WIN32
  const std::string folder_separator = "\\";  // the temporary folder's own, before the names written here
#else
  const std::string folder_separator = "/";
#endif
  const Case cases[] = {
      {"Salvo: main.rs", "…/outra/src/main.rs   —   Salvo: main.rs" + spaces(12)},
      {"", "…" + folder_separator + "um-nome-de-pasta-bem-comprido/outra/src/main.rs" + spaces(3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    app.status = c.status;
    const Screen s = draw(app);
    EXPECT_EQ(s.row(23), c.left + "  " + right);
  }
  // The warning takes the right-hand side's room as well.
  app.status = warning;
  EXPECT_EQ(draw(app).row(23), "…/main.rs   —   "
                               "Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo pa");
}

TEST(FindBar, GeometryAndCursor) {
  TempDir dir;
  const auto f = dir.write("a.txt", "abc\n");
  struct Case {
    int width;
    std::string query;
    int x, w;     // the bar's columns
    int cursor_x;  // right after the query, at most the bar's last column
  } cases[] = {
      {80, "ab", 13, 53, 13 + 9 + 2},
      {80, std::string(60, 'q'), 13, 53, 65},
      {40, "", 7, 26, 7 + 9},
      {20, "ab", 0, 20, 11},
      {20, "abcdefghijkl", 0, 20, 19},
  };
  for (const Case& c : cases) {
    app::App app(dir.path().string());
    app.open_file(f);
    app.popup.state = app::Popup::Find{c.query};
    const Screen s = draw(app, c.width);
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.query);
    const std::string shown = (" Buscar: " + c.query + spaces(c.w)).substr(0, static_cast<std::size_t>(c.w));
    EXPECT_EQ(s.text(c.x, 21, c.w), shown);
    EXPECT_EQ(s.style(c.x, 21), Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::ACCENT_BG));
    EXPECT_EQ(s.style(c.x + c.w - 1, 21).bg, palette::ACCENT_BG);
    if (c.x > 0) {
      EXPECT_NE(s.style(c.x - 1, 21).bg, palette::ACCENT_BG);
    }
    if (c.x + c.w < c.width) {
      EXPECT_NE(s.style(c.x + c.w, 21).bg, palette::ACCENT_BG);
    }
    EXPECT_EQ(s.cursor, (term::Position{c.cursor_x, 21}));
  }
}

TEST(QuickOpen, PopupGeometry) {
  struct Case {
    int width, files;
    int px, pw, py, ph;
  } cases[] = {
      {80, 12, 16, 48, 3, 13},
      {40, 12, 5, 30, 3, 13},
      {20, 12, 0, 20, 3, 13},
      {80, 0, 16, 48, 7, 3},  // no results: the frame and the input row
      {80, 2, 16, 48, 6, 5},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (int i = 0; i < c.files; ++i) dir.write("f" + std::to_string(10 + i) + ".txt", "");
    app::App app(dir.path().string());
    app.popup.state = app::Popup::QuickOpen{"", 0};
    const Screen s = draw(app, c.width);
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.files);
    const int right = c.px + c.pw - 1, bottom = c.py + c.ph - 1;
    EXPECT_EQ(s.text(c.px, c.py, 13), "┌ Quick Open ");
    EXPECT_EQ(s.text(right, c.py, 1), "┐");
    EXPECT_EQ(s.text(c.px, bottom, 1), "└");
    EXPECT_EQ(s.text(right, bottom, 1), "┘");
    EXPECT_EQ(s.style(c.px, c.py).fg, palette::POPUP_BORDER);
    EXPECT_EQ(s.style(c.px + 2, c.py).fg, palette::FOLDER);
    EXPECT_EQ(s.text(c.px, c.py + 1, 4), "│ › ");
    EXPECT_EQ(s.style(c.px + 2, c.py + 1), Style{}.with_fg(palette::BRIGHT_TEXT).with_bg(palette::BAR_BG));
    EXPECT_EQ(s.style(right - 2, c.py + 1).bg, palette::BAR_BG);
    EXPECT_EQ(s.style(right - 1, c.py + 1), Style{});  // blanked, outside the input row
    EXPECT_EQ(s.cursor, (term::Position{c.px + 4, c.py + 1}));
    const int shown = std::min(c.files, 10);
    for (int i = 0; i < shown; ++i)
      EXPECT_EQ(s.text(c.px + 1, c.py + 2 + i, 9), "f" + std::to_string(10 + i) + ".txt  ") << i;
    if (shown > 0) {
      EXPECT_EQ(s.style(c.px + 1, c.py + 2).bg, palette::ACCENT_BG);
    }
    if (shown > 1) {
      EXPECT_EQ(s.style(c.px + 1, c.py + 3).bg, THEME_BG);
    }
  }
}

TEST(QuickOpen, ListKeepsTheSelectionOnTheBottomRow) {
  TempDir dir;
  for (int i = 0; i < 50; ++i) dir.write("f" + std::to_string(10 + i), "");
  app::App app(dir.path().string());
  struct Case {
    std::size_t selected;
    int first;  // result shown on the top row
  } cases[] = {{14, 5}, {3, 0}, {9, 0}, {10, 1}, {49, 40}};
  for (const Case& c : cases) {
    app.popup.state = app::Popup::QuickOpen{"f", c.selected};
    const Screen s = draw(app);
    SCOPED_TRACE(c.selected);
    for (int row = 0; row < 10; ++row) {
      const int result = c.first + row;
      EXPECT_EQ(s.text(17, 5 + row, 3), "f" + std::to_string(10 + result));
      EXPECT_EQ(s.style(17, 5 + row).bg == palette::ACCENT_BG, result == static_cast<int>(c.selected)) << row;
    }
    EXPECT_EQ(s.cursor, (term::Position{21, 4}));
  }
}

}  // namespace

// The start path as the desktop program takes it, on every platform: a
// trailing separator names a folder only, as the terminal program has it.
#include <gtest/gtest.h>

#include <string>

#include "gui/state/desktop_app.hpp"
#include "text/path.hpp"
#include "workspace.hpp"

namespace gui {
namespace {

namespace fs = std::filesystem;

TEST(DesktopStartPath, ATrailingSeparatorNamesAFolderOnly) {
  testing::Workspace ws;
  ws.write("anotação.txt", "oi\n");
  ws.write("src/main.c", "int x;\n");
  const std::string root = text::path_to_text(ws.path());
  std::vector<std::string> file_spellings = {root + "/anotação.txt/"};
#ifdef _WIN32
  file_spellings.push_back(root + "\\anotação.txt\\");
#endif
  for (const std::string& spelling : file_spellings) {
    DesktopApp app(text::path_from_text(spelling));
    EXPECT_TRUE(app.documents.empty()) << spelling;
    EXPECT_FALSE(app.tree) << spelling;
    EXPECT_EQ(app.status, "Caminho não encontrado: " + spelling);
  }
  DesktopApp folder(text::path_from_text(root + "/src/"));
  ASSERT_TRUE(folder.tree);
  EXPECT_EQ(folder.tree->entries.size(), 1u);
  EXPECT_TRUE(folder.documents.empty());
}

}  // namespace
}  // namespace gui

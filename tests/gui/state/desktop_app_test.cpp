/*
 * Drives the application's state without a window: each test builds a temporary folder, starts a
 * DesktopApp on it and calls the operations a user would trigger. Results are read from the shared
 * state those calls leave behind: the tree, the open documents, the active index, the status line
 * and the flags for dialogs and closing. The status keeps its last message, so several checks
 * depend on the order of the calls before them. Where file content matters, it is read back from
 * disk.
 */
#include "gui/state/desktop_app.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "workspace.hpp"

namespace gui {
namespace {

using testing::retype;
using testing::Workspace;
namespace fs = std::filesystem;

// Runs the body with the working folder set to `dir`.
template <typename Body>
void in_folder(const fs::path& dir, Body&& body) {
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  // A failed ASSERT in a lambda passed as the body returns only from that lambda, and the old
  // folder is still restored.
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  body();
  fs::current_path(old);
}

TEST(DesktopAppTest, StartPathDecidesTreeStatusAndFirstDocument) {
  Workspace ws;
  const fs::path file = ws.write("src/main.c", "int x;\n");
  {
    DesktopApp app(ws.path());
    ASSERT_TRUE(app.tree);
    EXPECT_EQ(app.tree->root, ws.path());
    EXPECT_EQ(app.status, "Pasta aberta: " + ws.path().string());
    EXPECT_TRUE(app.documents.empty());
  }
  {
    DesktopApp app(file);
    ASSERT_TRUE(app.tree);
    EXPECT_EQ(app.tree->root, ws / "src");
    ASSERT_EQ(app.documents.size(), 1u);
    EXPECT_EQ(app.documents[0].text, "int x;\n");
    EXPECT_EQ(app.documents[0].extension_lower, "c");
    EXPECT_EQ(app.status, file.string());
  }
  in_folder(ws / "src", [] {
    // A bare file name: the tree's root is the empty path, with no rows.
    DesktopApp app(fs::path("main.c"));
    ASSERT_TRUE(app.tree);
    EXPECT_EQ(app.tree->root, fs::path());
    EXPECT_TRUE(app.tree->visible_rows().empty());
    EXPECT_EQ(app.documents.size(), 1u);
    DesktopApp no_path(std::nullopt);
    ASSERT_TRUE(no_path.tree);
    // The one entry is main.c, all that src holds: with no path given, the tree is scanned from
    // the working folder.
    EXPECT_EQ(no_path.tree->entries.size(), 1u);
    EXPECT_EQ(no_path.status, "");
  });
  // An empty path counts as a path that was not found, unlike std::nullopt above, which opens the
  // working folder and leaves the status empty.
  for (const fs::path& missing : {ws / "nada", fs::path("")}) {
    DesktopApp app(missing);
    EXPECT_FALSE(app.tree);
    EXPECT_EQ(app.status, "Caminho não encontrado: " + missing.string());
  }
}

TEST(DesktopAppTest, OpeningReadsRegularFilesUpToTheLimitAndReportsEverythingElse) {
  Workspace ws;
  // 8388608 is 8 * 1024 * 1024, so the limit itself still opens and one byte more, in big.txt, is
  // refused.
  ws.write("exact.txt", std::string(8388608, 'a'));
  ws.write("big.txt", std::string(8388609, 'a'));
  ws.write("bad.txt", "ok\xff\xfe");
  ws.write("crlf.txt", "\xEF\xBB\xBFum\r\ndois");
  fs::create_directory(ws / "folder");
  ASSERT_EQ(::mkfifo((ws / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, (ws / "sock").c_str(), sizeof addr.sun_path - 1);
  // Binding is what creates the socket's file in the folder; nothing has to listen on it for the
  // open to be tried.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    fs::path path;
    std::string description;  // empty: it opens
  };
  const Case cases[] = {
      {ws / "exact.txt", ""},
      {ws / "crlf.txt", ""},
      {ws / "big.txt", "arquivo maior que 8 MB"},
      {ws / "bad.txt", "stream did not contain valid UTF-8"},
      {ws / "missing.txt", "No such file or directory"},
      {ws / "folder", "Is a directory"},
      // A FIFO with no writer would block a plain read for ever.
      {ws / "fifo", "não é um arquivo comum (é um pipe nomeado)"},
      {ws / "sock", "não é um arquivo comum (é um socket)"},
      {"/dev/null", "não é um arquivo comum (é um dispositivo)"},
  };
  DesktopApp app(ws.path());
  for (const Case& c : cases) {
    // Taken anew for each case because all share one app: an opened file adds exactly one
    // document, a refused one adds none.
    const std::size_t before = app.documents.size();
    app.open_file(c.path);
    if (c.description.empty()) {
      EXPECT_EQ(app.status, c.path.string());
      EXPECT_EQ(app.documents.size(), before + 1) << c.path;
    } else {
      EXPECT_EQ(app.status, "Erro ao abrir " + c.path.string() + ": " + c.description);
      EXPECT_EQ(app.documents.size(), before) << c.path;
    }
  }
  ::close(sock);
  // Files that report no size (as under /proc) are read to their end.
  app.open_file("/proc/self/status");
  EXPECT_NE(app.documents.back().text.str().find("Name:"), std::string::npos) << app.status;
  // With this tab closed, crlf.txt is the last document again, since every case after it was
  // refused. The check below reads it through back().
  app.close_tab(app.documents.size() - 1);
  // Nothing converted: the byte-order mark and CRLF stay.
  EXPECT_EQ(app.documents.back().text, "\xEF\xBB\xBFum\r\ndois");
}

TEST(DesktopAppTest, AnOpenFileIsActivatedByComponentEqualPathButNotByAnotherSpelling) {
  Workspace ws;
  ws.write("src/main.c", "a");
  ws.write("b.c", "b");
  in_folder(ws.path(), [&] {
    DesktopApp app(fs::path("."));
    app.open_file("src/main.c");
    app.open_file("b.c");
    app.status.clear();
    // The doubled and the trailing slash make no difference: there are still two documents, and
    // the active index returns from b.c at 1 to 0. The status shows the spelling just asked for,
    // not the one first opened.
    app.open_file("src//main.c/");
    EXPECT_EQ(app.documents.size(), 2u);
    EXPECT_EQ(app.active, 0u);
    EXPECT_EQ(app.status, "src//main.c/");
    app.open_file(ws / "src/main.c");  // absolute: another document
    EXPECT_EQ(app.documents.size(), 3u);
    EXPECT_EQ(app.active, 2u);
  });
}

TEST(DesktopAppTest, SavingWritesTheBytesOrReportsTheFailureAndStaysModified) {
  Workspace ws;
  const fs::path file = ws.write("sub/a.txt", "um\r\n");
  DesktopApp app(ws.path());
  app.save_active();
  EXPECT_EQ(app.status, "Nenhum arquivo aberto");

  app.open_file(file);
  retype(app.documents[0], "\xEF\xBB\xBF" "dois\r\n");
  ASSERT_TRUE(app.documents[0].is_modified());
  app.save_active();
  EXPECT_EQ(app.status, "Salvo: a.txt");
  EXPECT_EQ(ws.read("sub/a.txt"), "\xEF\xBB\xBF" "dois\r\n");
  EXPECT_FALSE(app.documents[0].is_modified());

  retype(app.documents[0], "tres");
  // Without its folder the file cannot be created again, so the save fails whatever rights the
  // tests run with. Only the start of the message is compared, as the reason after it comes from
  // the system.
  fs::remove_all(ws / "sub");
  app.save_active();
  EXPECT_TRUE(app.status.starts_with("Erro ao salvar a.txt: ")) << app.status;
  EXPECT_TRUE(app.documents[0].is_modified());
}

#ifndef _WIN32
// Saving writes only regular files: a file replaced by a link to a device
// is refused (it would swallow the text), and the tab stays modified.
TEST(DesktopAppTest, SavingIntoADeviceIsRefused) {
  Workspace ws;
  const fs::path file = ws.write("f.txt", "um\n");
  DesktopApp app(ws.path());
  app.open_file(file);
  retype(app.documents[0], "dois\n");
  // The swap has to come after the opening, because a device is already refused there and no tab
  // would exist to save.
  fs::remove(file);
  fs::create_symlink("/dev/null", file);
  app.save_active();
  EXPECT_EQ(app.status, "Erro ao salvar f.txt: não é um arquivo comum");
  EXPECT_FALSE(app.pending_overwrite);
  EXPECT_TRUE(app.documents[0].is_modified());
  // The link must still be there: a save that put a regular file in its place would also have kept
  // the text, but is not what is expected.
  EXPECT_TRUE(fs::is_symlink(file));
}
#endif

TEST(DesktopAppTest, ClosingTabsMovesTheActiveIndexOnlyPastTheEnd) {
  Workspace ws;
  DesktopApp app(ws.path());
  for (const char* name : {"a", "b", "c"}) app.open_file(ws.write(name, name));
  // With b active at 1, closing a moves c into index 1, so the index stays and the active document
  // changes from b to c. Closing c then leaves index 1 past the end, and it drops to 0.
  app.active = 1;
  app.close_tab(0);
  EXPECT_EQ(app.status, "Fechado: a");
  EXPECT_EQ(app.active, 1u);
  EXPECT_EQ(app.documents[app.active].display_name(), "c");
  app.close_tab(1);
  EXPECT_EQ(app.active, 0u);
  app.close_tab(5);  // no such tab: nothing
  EXPECT_EQ(app.documents.size(), 1u);
  EXPECT_EQ(app.status, "Fechado: c");

  // A modified tab is not closed: the dialog is asked, bound to the document.
  retype(app.documents[0], app.documents[0].text.str() + "!");
  app.close_tab(0);
  EXPECT_EQ(app.documents.size(), 1u);
  EXPECT_EQ(app.pending_close, app.documents[0].id);
  EXPECT_EQ(app.status, "Fechado: c");
}

TEST(DesktopAppTest, QuitClosesAtOnceUnlessSomethingIsUnsaved) {
  Workspace ws;
  DesktopApp app(ws.path());
  app.open_file(ws.write("a", "a"));
  retype(app.documents[0], "b");
  app.request_quit();
  EXPECT_TRUE(app.show_quit_dialog);
  EXPECT_FALSE(app.quit_confirmed);
  EXPECT_FALSE(app.close_window);

  retype(app.documents[0], "a");  // typed back to the saved content
  // Lowered by hand, so that the check below shows the second request did not raise it again.
  app.show_quit_dialog = false;
  app.request_quit();
  EXPECT_FALSE(app.show_quit_dialog);
  EXPECT_TRUE(app.quit_confirmed);
  EXPECT_TRUE(app.close_window);
}

TEST(DesktopAppTest, ReloadScansTheSameRootAgainAndForgetsCollapsedFolders) {
  Workspace ws;
  ws.write("src/a.c", "");
  DesktopApp app(ws.path());
  // Collapsed before the reload, so that the last check can tell a fresh tree from one that kept
  // its state.
  app.tree->toggle_collapsed(ws / "src");
  ws.write("src/b.c", "");
  app.reload_tree();
  EXPECT_EQ(app.tree->root, ws.path());
  // The three entries are src, a.c and b.c; the last was written after the first scan, so only a
  // new one finds it.
  EXPECT_EQ(app.tree->entries.size(), 3u);
  EXPECT_FALSE(app.tree->is_collapsed(ws / "src"));

  // A start path that was not found leaves no tree, and so no root to scan: reloading must cope
  // with that and not create one.
  DesktopApp none(ws / "nada");
  none.reload_tree();
  EXPECT_FALSE(none.tree);
}

}  // namespace
}  // namespace gui

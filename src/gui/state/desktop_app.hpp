#pragma once
// The whole state of the desktop program and the commands that change it.
// No ImGui here: the views read this state and call these commands.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/file_tree.hpp"
#include "gui/state/document.hpp"

namespace gui {

struct QuickOpen {
  std::string query;
  std::size_t selected = 0;
  bool focus_pending = true;
};

struct DesktopApp {
  std::optional<std::uint64_t> pending_close;  // the document the close-tab dialog asks about
  std::vector<Document> documents;
  std::string status;
  std::optional<files::FileTree> tree;
  std::optional<QuickOpen> quick_open;
  std::size_t active = 0;
  std::size_t cursor_line = 1;
  std::size_t cursor_column = 1;
  bool show_explorer = true;
  bool show_quit_dialog = false;
  bool quit_confirmed = false;
  // Set by a command that wants the window closed; the frame hands it to the
  // shell, whose close request then passes the guard on a later frame.
  bool close_window = false;
  std::uint64_t next_document_id = 1;

  explicit DesktopApp(std::optional<std::filesystem::path> start);

  void open_file(const std::filesystem::path& path);
  void save_active();
  void close_tab(std::size_t index);
  void reload_tree();
  void request_quit();

  bool any_modified() const;
  // The tab of the document with this id, if it is still open.
  std::optional<std::size_t> index_of(std::uint64_t id) const;
  // Writes document `index` through the crash-safe write; on success it
  // counts as saved. No status text: the callers word it.
  std::expected<void, std::string> write_document(std::size_t index);
};

// "Erro ao salvar {name}: {error}".
std::string save_error_text(const std::string& name, const std::string& error);

}  // namespace gui

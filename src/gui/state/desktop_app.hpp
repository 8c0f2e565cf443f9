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

// A save held back by the changed-file dialog: the document, and whether its
// tab closes once it is written ("Salvar e fechar").
struct PendingOverwrite {
  std::uint64_t document = 0;
  bool then_close = false;
};

struct DesktopApp {
  std::optional<std::uint64_t> pending_close;  // the document the close-tab dialog asks about
  std::optional<PendingOverwrite> pending_overwrite;  // the changed-file dialog's question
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
  // Writes the active document, unless its file was changed by another
  // program since it was read or written: then the changed-file dialog asks.
  void save_active();
  // The changed-file dialog's answer: write the document anyway (and close
  // its tab when that was asked), or leave it unsaved.
  void answer_overwrite(bool overwrite);
  void close_tab(std::size_t index);
  void reload_tree();
  void request_quit();

  bool any_modified() const;
  // The tab of the document with this id, if it is still open.
  std::optional<std::size_t> index_of(std::uint64_t id) const;
  // Whether document `index`'s file was changed outside since it was read or written.
  bool changed_outside(std::size_t index) const;
  // Writes document `index` through the crash-safe write; on success it
  // counts as saved. No status text: the callers word it.
  std::expected<void, std::string> write_document(std::size_t index);
};

// "Erro ao salvar {name}: {error}".
std::string save_error_text(const std::string& name, const std::string& error);

}  // namespace gui

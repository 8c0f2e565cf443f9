#pragma once
// The terminal program's whole state between two key presses, and the
// file-level commands that change it. Every outcome the user should know
// about lands in `status`; nothing here prints or draws.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "buffer/buffer.hpp"
#include "files/file_tree.hpp"

namespace app {

// The overlay that is open. Only one at a time; closing one discards its query.
struct Popup {
  struct None {};
  struct Find {
    std::string query;
  };
  struct QuickOpen {
    std::string query;
    std::size_t selected = 0;  // index into the results recomputed from `query`
  };
  std::variant<None, Find, QuickOpen> state;

  bool is_none() const { return std::holds_alternative<None>(state); }
  Find* as_find() { return std::get_if<Find>(&state); }
  const Find* as_find() const { return std::get_if<Find>(&state); }
  QuickOpen* as_quick_open() { return std::get_if<QuickOpen>(&state); }
  const QuickOpen* as_quick_open() const { return std::get_if<QuickOpen>(&state); }
};

// Which pane takes keys while no overlay is open.
enum class Focus { Editor, Explorer };

enum class Direction { Forward, Backward };

// Whether a match starting at the cursor itself is found. Enter moves on
// from it; typing in the find bar refines the match in place.
enum class CursorMatch { Skipped, Counts };

// Status texts shown after the commands below.
inline constexpr std::string_view MSG_FOLDER_OPENED = "Pasta aberta: ";
inline constexpr std::string_view MSG_PATH_NOT_FOUND = "Caminho não encontrado: ";
inline constexpr std::string_view MSG_OPEN_ERROR = "Erro ao abrir: ";
inline constexpr std::string_view MSG_TOO_LARGE = "Arquivo grande demais para abrir (limite 8 MB)";
inline constexpr std::string_view MSG_NO_FILE = "Nenhum arquivo aberto";
inline constexpr std::string_view MSG_SAVE_ERROR = "Erro ao salvar: ";
inline constexpr std::string_view MSG_SAVED = "Salvo: ";
inline constexpr std::string_view MSG_CHANGED_OUTSIDE =
    "O arquivo foi alterado fora do editor — Ctrl+S de novo para sobrescrever";
inline constexpr std::string_view MSG_CLOSE_MODIFIED =
    "Arquivo modificado: salve (Ctrl+S) antes de fechar";
inline constexpr std::string_view MSG_CLOSED = "Fechado: ";
inline constexpr std::string_view MSG_UNSAVED_ON_QUIT =
    "Há arquivos não salvos — Ctrl+S para salvar ou Ctrl+Q de novo para sair mesmo assim";
inline constexpr std::string_view MSG_NOT_FOUND = "Nenhuma ocorrência encontrada";
inline constexpr std::string_view MSG_UNDO = "Desfazer";
inline constexpr std::string_view MSG_REDO = "Refazer";
// An edit that could not get the memory it needed, even with the undo
// history given up; the text is as it was before the key.
inline constexpr std::string_view MSG_OUT_OF_MEMORY = "Memória insuficiente: edição recusada";
// Any other command that ran out of memory.
inline constexpr std::string_view MSG_MEMORY_SHORT = "Memória insuficiente";

struct App {
  std::vector<buffer::Buffer> tabs;   // tab-bar order; new tabs go last
  std::size_t active = 0;             // < tabs.size(), or 0 with no tabs
  std::string status;                 // stays until the next message
  std::optional<files::FileTree> tree;
  Popup popup;
  Focus focus = Focus::Editor;
  bool show_explorer = true;
  bool should_quit = false;
  bool quit_armed = false;            // lives for exactly one key press
  bool save_armed = false;            // likewise, for overwriting a file changed outside
  std::size_t page_height = 1;        // rows of the editor view, written by the drawing

  // `path` is the command-line argument as typed: a folder becomes the
  // workspace, a file opens in a tab with its parent as the workspace; with
  // none, the working folder is the workspace.
  explicit App(std::optional<std::string> path = std::nullopt);

  // Activates the tab already holding `path` (component-wise comparison),
  // or loads it into a new tab: only a regular file of valid UTF-8 and at
  // most MAX_FILE_SIZE bytes.
  void open_file(const std::filesystem::path& path);
  // Saves the active tab; a file changed on disk since it was read or last
  // saved is not overwritten unless `armed` (`save_armed` as it was when the
  // key arrived): the first call arms the guard instead.
  void save_active(bool armed = false);
  // Refuses a modified tab.
  void close_active();
  // Quits unless a tab is modified; then the first call arms the guard and
  // the next one quits. `armed` is `quit_armed` as it was when the key arrived.
  void request_quit(bool armed);
  void next_tab();
  void previous_tab();
  void toggle_explorer();
  void toggle_focus();
  // Moves the active tab's cursor to the next or previous match of the
  // find bar's query, wrapping around the file.
  void find(Direction direction, CursorMatch at_cursor = CursorMatch::Skipped);
  // Grammar name for the active tab's extension; requires an active tab.
  std::string_view active_syntax_name() const;

  buffer::Buffer* active_buffer() { return tabs.empty() ? nullptr : &tabs[active]; }
  const buffer::Buffer* active_buffer() const { return tabs.empty() ? nullptr : &tabs[active]; }
  bool any_modified() const;
};

}  // namespace app

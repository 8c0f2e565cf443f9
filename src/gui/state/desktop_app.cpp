/*
 * Carries out the desktop program's commands on one shared state: opening, saving and closing
 * documents, reloading the tree and quitting. A command that needs the user's consent records the
 * question (pending_close, pending_overwrite or show_quit_dialog) and returns. Saves go through
 * write_document, whether at once from save_active or later from answer_overwrite. A question
 * about one document holds its id, because indexes shift as tabs close.
 */
#include "gui/state/desktop_app.hpp"

#include <system_error>
#include <utility>

#include "buffer/file_stamp.hpp"
#include "buffer/file_write.hpp"
#include "gui/state/file_read.hpp"
#include "text/path.hpp"

namespace gui {

std::string save_error_text(const std::string& name, const std::string& error) {
  return "Erro ao salvar " + name + ": " + error;
}

DesktopApp::DesktopApp(std::optional<std::filesystem::path> start) {
  if (!start) {
    // With the error code, a working directory that can't be read leaves the tree unset instead of
    // throwing.
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (!ec) tree.emplace(std::move(cwd));
    return;
  }
  const std::filesystem::path& path = *start;
  // "name.txt/" names a folder only, on every platform.
  const std::filesystem::file_status st = text::path_status(path);
  if (std::filesystem::is_directory(st)) {
    tree.emplace(path);
    status = "Pasta aberta: " + text::path_to_text(path);
  } else if (std::filesystem::exists(st)) {
    // A bare file name has the empty path as its parent: a tree with no rows.
    if (auto parent = text::parent(path)) tree.emplace(std::move(*parent));
    open_file(path);
  } else {
    status = "Caminho não encontrado: " + text::path_to_text(path);
  }
}

void DesktopApp::open_file(const std::filesystem::path& path) {
  // A file that is already open only has its tab activated: nothing is read again, so unsaved
  // edits stay.
  for (std::size_t i = 0; i < documents.size(); ++i) {
    if (text::paths_equal(documents[i].path, path)) {
      active = i;
      status = text::path_to_text(path);
      return;
    }
  }
  // Taken before the read: a change while it runs then counts as a change.
  auto stamp = buffer::file_stamp(path);
  auto content = read_text_file(path);
  if (!content) {
    status = "Erro ao abrir " + text::path_to_text(path) + ": " + content.error();
    return;
  }
  Document doc;
  doc.id = next_document_id++;
  doc.path = path;
  doc.text = std::move(*content);
  doc.mark_saved();
  doc.disk_stamp = stamp;
  doc.extension_lower = text::extension_lower(path);
  documents.push_back(std::move(doc));
  active = documents.size() - 1;
  status = text::path_to_text(path);
}

std::expected<void, std::string> DesktopApp::write_document(std::size_t index) {
  Document& doc = documents[index];
  auto written = buffer::write_file_atomically(doc.path, doc.text.view());
  // The stamp is taken again so that our own write doesn't pass for an outside change. After a
  // failed write both marks stay as they were, and the document still counts as modified.
  if (written) {
    doc.mark_saved();
    doc.disk_stamp = buffer::file_stamp(doc.path);
  }
  return written;
}

bool DesktopApp::changed_outside(std::size_t index) const {
  return buffer::changed_on_disk(documents[index].disk_stamp, documents[index].path);
}

void DesktopApp::save_active() {
  if (active >= documents.size()) {
    status = "Nenhum arquivo aberto";
    return;
  }
  if (changed_outside(active)) {
    // Nothing is written yet. then_close stays false, so a confirmed save leaves the tab open.
    pending_overwrite = PendingOverwrite{documents[active].id};
    return;
  }
  const std::string name = documents[active].display_name();
  auto written = write_document(active);
  status = written ? "Salvo: " + name : save_error_text(name, written.error());
}

void DesktopApp::answer_overwrite(bool overwrite) {
  if (!pending_overwrite) return;
  // The question is cleared before it is acted on, so each one is answered once. If its document
  // has been closed meanwhile, index_of finds nothing and no file is written.
  const PendingOverwrite asked = *std::exchange(pending_overwrite, std::nullopt);
  const std::optional<std::size_t> index = index_of(asked.document);
  if (!overwrite || !index) return;
  const std::string name = documents[*index].display_name();
  auto written = write_document(*index);
  if (!written) {
    status = save_error_text(name, written.error());
    // "Salvar e fechar" that could not write: its dialog comes back.
    if (asked.then_close) pending_close = asked.document;
  } else if (asked.then_close) {
    // The write has just marked the document saved, so close_tab removes it without asking.
    close_tab(*index);
  } else {
    status = "Salvo: " + name;
  }
}

void DesktopApp::close_tab(std::size_t index) {
  if (index >= documents.size()) return;
  if (documents[index].is_modified()) {
    pending_close = documents[index].id;
    return;
  }
  // Copied now, because the erase destroys the document and the status still needs its name.
  const std::string name = documents[index].display_name();
  documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(index));
  // Keeps active in range: with three tabs and the third active, closing it moves active from 2 to
  // 1. The empty check stops size() - 1 from wrapping around.
  if (!documents.empty() && active > documents.size() - 1) active = documents.size() - 1;
  status = "Fechado: " + name;
}

void DesktopApp::reload_tree() {
  if (!tree) return;
  // A copy, because emplace destroys the old tree, and its root with it, before building the new
  // one.
  std::filesystem::path root = tree->root;
  tree.emplace(std::move(root));
}

void DesktopApp::request_quit() {
  // Once quit_confirmed is set, later requests close the window even with modified documents.
  if (quit_confirmed || !any_modified()) {
    quit_confirmed = true;
    close_window = true;
  } else {
    show_quit_dialog = true;
  }
}

bool DesktopApp::any_modified() const {
  for (const Document& doc : documents)
    if (doc.is_modified()) return true;
  return false;
}

std::optional<std::size_t> DesktopApp::index_of(std::uint64_t id) const {
  for (std::size_t i = 0; i < documents.size(); ++i)
    if (documents[i].id == id) return i;
  return std::nullopt;
}

}  // namespace gui

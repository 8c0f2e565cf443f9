/*
 * Draws the windows that ask before a tab is closed, a changed file is overwritten or the program
 * quits, and carries out the answer. Each dialog function draws its whole window, keeps the button
 * results in locals and acts on them after ImGui::End. The state lives in DesktopApp: a dialog
 * comes back on the next frame until its pending field or flag is cleared, so a branch that leaves
 * it set keeps the question open.
 */
#include "gui/views/dialogs.hpp"

#include <string>

#include "gui/views/style.hpp"
#include "gui/views/widgets.hpp"
#include "text/visible.hpp"

namespace gui {
namespace {

// Opens a window centred on the work area in each frame; the caller must close it with ImGui::End.
// The title also serves as ImGui's window id. The colour can be popped straight after Begin, which
// has by then used it for the background.
void begin_dialog(const char* title) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, WINDOW_BACKGROUND);
  ImGui::Begin(title, nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
}

}  // namespace

// Needs `pending_close` to be set, as it is dereferenced at once.
void close_tab_dialog(DesktopApp& app) {
  const std::optional<std::size_t> index = app.index_of(*app.pending_close);
  const std::string name = index ? app.documents[*index].display_name() : std::string();

  begin_dialog(CLOSE_TAB_DIALOG);
  const std::string message = "“" + text::visible_text(name) + "” tem alterações não salvas.";
  ImGui::TextUnformatted(message.c_str());
  gap_y(6.0f);
  const bool save = ImGui::Button("Salvar e fechar");
  ImGui::SameLine();
  const bool discard = ImGui::Button("Descartar");
  ImGui::SameLine();
  const bool cancel = ImGui::Button("Cancelar");
  ImGui::End();

  if (!index) {
    if (save || discard || cancel) app.pending_close.reset();
    return;
  }
  if (save) {
    if (app.changed_outside(*index)) {
      // Not over another program's changes without asking.
      app.pending_overwrite = PendingOverwrite{*app.pending_close, true};
      // The document was copied into `pending_overwrite` just above, so the question passes to the
      // other dialog and this one goes.
      app.pending_close.reset();
      return;
    }
    auto written = app.write_document(*index);
    if (!written) {
      // The dialog stays, and says why.
      app.status = save_error_text(name, written.error());
      return;
    }
    app.pending_close.reset();
    app.close_tab(*index);
  } else if (discard) {
    // This branch writes no file: the document is marked as saved and its tab closed.
    app.pending_close.reset();
    app.documents[*index].mark_saved();
    app.close_tab(*index);
  } else if (cancel) {
    app.pending_close.reset();
  }
}

void changed_file_dialog(DesktopApp& app) {
  const std::optional<std::size_t> index = app.index_of(app.pending_overwrite->document);
  const std::string name = index ? app.documents[*index].display_name() : std::string();

  begin_dialog(CHANGED_FILE_DIALOG);
  const std::string message = text::visible_text(name) + " foi alterado fora do editor desde que foi aberto.";
  ImGui::TextUnformatted(message.c_str());
  gap_y(6.0f);
  const bool overwrite = ImGui::Button("Sobrescrever");
  ImGui::SameLine();
  const bool cancel = ImGui::Button("Cancelar");
  ImGui::End();

  // With neither button pressed the question stays pending and is drawn again.
  if (overwrite || cancel) app.answer_overwrite(overwrite);
}

void quit_dialog(DesktopApp& app) {
  begin_dialog(QUIT_DIALOG);
  ImGui::TextUnformatted("Há arquivos com alterações não salvas.");
  gap_y(6.0f);
  const bool quit = ImGui::Button("Sair sem salvar");
  ImGui::SameLine();
  const bool cancel = ImGui::Button("Cancelar");
  ImGui::End();

  if (quit) {
    app.show_quit_dialog = false;
    // With this set, close_guard in the frame code lets the close request through although
    // documents are still modified.
    app.quit_confirmed = true;
    app.close_window = true;
  } else if (cancel) {
    app.show_quit_dialog = false;
  }
}

}  // namespace gui

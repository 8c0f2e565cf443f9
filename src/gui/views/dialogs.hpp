#pragma once
// The two confirmation dialogs: closing a modified tab, and quitting with
// unsaved changes. Neither is modal.
#include "gui/state/desktop_app.hpp"

namespace gui {

inline constexpr const char* CLOSE_TAB_DIALOG = "Fechar aba";
inline constexpr const char* QUIT_DIALOG = "Sair";
inline constexpr const char* CHANGED_FILE_DIALOG = "Arquivo alterado";

// While `pending_close` names a document. Bound to that document, not to a
// tab position: when it is gone, every button only closes the dialog.
void close_tab_dialog(DesktopApp& app);
// While `show_quit_dialog` is set.
void quit_dialog(DesktopApp& app);
// While `pending_overwrite` names a document whose file another program changed.
void changed_file_dialog(DesktopApp& app);

}  // namespace gui

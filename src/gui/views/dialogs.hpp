#pragma once
// The two confirmation dialogs: closing a modified tab, and quitting with
// unsaved changes. Neither is modal.
#include "gui/state/desktop_app.hpp"

namespace gui {

inline constexpr const char* CLOSE_TAB_DIALOG = "Fechar aba";
inline constexpr const char* QUIT_DIALOG = "Sair";

// While `pending_close` names a document. Bound to that document, not to a
// tab position: when it is gone, every button only closes the dialog.
void close_tab_dialog(DesktopApp& app);
// While `show_quit_dialog` is set.
void quit_dialog(DesktopApp& app);

}  // namespace gui

/*
 * Defines the constructor and member functions of DesktopApp with empty bodies, so calling them
 * does nothing.
 */
#include "gui/desktop_app.hpp"

namespace gui {

DesktopApp::DesktopApp(std::optional<std::filesystem::path>) {}
void DesktopApp::open_file(const std::filesystem::path&) {}
void DesktopApp::save_active() {}
void DesktopApp::close_tab(std::size_t) {}
void DesktopApp::reload_tree() {}
void DesktopApp::request_quit() {}

}  // namespace gui

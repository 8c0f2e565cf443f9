/*
 * Copy and paste each test their own callback in one shared record, so either can fall back to
 * ImGui alone.
 */
#include "gui/views/clipboard.hpp"

#include "imgui.h"

namespace gui {

namespace {

ClipboardAccess access_;

}  // namespace

void set_clipboard_access(ClipboardAccess access) { access_ = access; }

void copy_to_clipboard(std::string_view bytes) {
  if (access_.copy) return access_.copy(access_.owner, bytes);
  // A view need not end in NUL; the temporary string adds it.
  ImGui::SetClipboardText(std::string(bytes).c_str());
}

std::string clipboard_text() {
  if (access_.paste) return access_.paste(access_.owner);
  const char* text = ImGui::GetClipboardText();
  return text ? std::string(text) : std::string();
}

}  // namespace gui

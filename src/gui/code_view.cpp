#include "gui/code_view.hpp"

#include "imgui.h"

namespace gui {

// Placeholder until the code field lands: the text, read-only.
void code_view(DesktopApp& app, const Fonts& fonts) {
  if (app.documents.empty()) return;
  if (app.active >= app.documents.size()) app.active = app.documents.size() - 1;
  const Document& doc = app.documents[app.active];
  ImGui::PushFont(fonts.mono, CODE_TEXT_SIZE);
  ImGui::TextUnformatted(doc.text.data(), doc.text.data() + doc.text.size());
  ImGui::PopFont();
}

}  // namespace gui

#include "gui/views/welcome.hpp"

#include "gui/views/style.hpp"
#include "gui/views/widgets.hpp"

namespace gui {

// The toolkit has no heading style of its own; this is ours.
inline constexpr float HEADING_SIZE = 20.0f;

void welcome_screen(const DesktopApp& app) {
  gap_y(24.0f);
  label("tessary", HEADING_SIZE, ACCENT);
  ImGui::TextUnformatted("Editor de código desktop inspirado no Corvane");
  gap_y(12.0f);
  ImGui::TextUnformatted("Ctrl+P   abrir arquivo pelo nome");
  ImGui::TextUnformatted("Ctrl+B   mostrar/ocultar explorador");
  ImGui::TextUnformatted("Ctrl+S   salvar");
  gap_y(12.0f);
  label(app.status, DIM_TEXT);
}

}  // namespace gui

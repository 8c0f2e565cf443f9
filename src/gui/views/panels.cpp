#include "gui/views/panels.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "gui/views/code_view.hpp"
#include "gui/views/style.hpp"
#include "gui/views/welcome.hpp"
#include "gui/views/widgets.hpp"
#include "highlight/highlighter.hpp"
#include "text/path.hpp"

namespace gui {
namespace {

// Panels stay behind the floating windows, keep nothing between runs and are
// placed by the program, not the user.
constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

constexpr float MIN_BAR_HEIGHT = 20.0f;
constexpr float CLOSE_MARK_SIZE = 11.0f;
constexpr float HEADER_SIZE = 11.0f;
constexpr float STATUS_TEXT_SIZE = 12.0f;
constexpr float FOLDER_INDENT = 12.0f;

float line_height(float size) {
  ImGui::PushFont(nullptr, size);
  const float h = ImGui::GetTextLineHeight();
  ImGui::PopFont();
  return h;
}

// Centres an item of height `h` in a row of height `row` that starts at `top`.
void centre_in_row(float top, float row, float h) { ImGui::SetCursorPosY(top + (row - h) * 0.5f); }

void begin_panel(const char* id, ImVec2 pos, ImVec2 size, ImVec2 padding, const ImVec4& fill,
                 ImGuiWindowFlags extra = 0) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pixels(padding));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  // The bars are lower than ImGui's usual smallest window.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
  ImGui::Begin(id, nullptr, PANEL_FLAGS | extra);
  ImGui::PopStyleVar(4);
  ImGui::PopStyleColor();
}

void edge_line(ImVec2 a, ImVec2 b) {
  ImGui::GetWindowDrawList()->AddLine(a, b, ImGui::GetColorU32(ImGuiCol_Separator));
}

float tab_strip_height() { return ImGui::GetFrameHeight(); }

void top_bar(DesktopApp& app, ImVec2 origin, float width, float height) {
  begin_panel(TOP_BAR, origin, ImVec2(width, height), ImVec2(6.0f, 3.0f), BAR_BACKGROUND);
  const float row = tab_strip_height();
  ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, pixels(4.0f));
  ImGui::BeginChild("tabs", ImVec2(0.0f, row), ImGuiChildFlags_None, ImGuiWindowFlags_HorizontalScrollbar);
  std::optional<std::size_t> clicked, close_clicked;
  const float label_h = ImGui::GetTextLineHeight();
  for (std::size_t i = 0; i < app.documents.size(); ++i) {
    const Document& doc = app.documents[i];
    if (i > 0) ImGui::SameLine(0.0f, pixels(4.0f));
    centre_in_row(0.0f, row, label_h);
    const std::string name = doc.is_modified() ? "● " + doc.display_name() : doc.display_name();
    if (selectable_label(name, i == app.active, TEXT_COLOUR, static_cast<ImGuiID>(doc.id))) clicked = i;
    ImGui::SameLine();
    ImGui::PushID(static_cast<int>(doc.id));
    ImGui::PushFont(nullptr, CLOSE_MARK_SIZE);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, pixels(ImVec2(3.0f, 1.0f)));
    centre_in_row(0.0f, row, ImGui::GetFrameHeight());
    if (ImGui::Button("✕")) close_clicked = i;
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
  const ImVec2 p = ImGui::GetWindowPos();
  edge_line(ImVec2(p.x, p.y + height - 1.0f), ImVec2(p.x + width, p.y + height - 1.0f));
  ImGui::End();
  if (clicked) app.active = *clicked;
  if (close_clicked) app.close_tab(*close_clicked);
}

void status_bar(const DesktopApp& app, ImVec2 origin, float width, float height) {
  begin_panel(STATUS_BAR, origin, ImVec2(width, height), ImVec2(8.0f, 3.0f), BAR_BACKGROUND);
  const ImVec2 p = ImGui::GetWindowPos();
  edge_line(p, ImVec2(p.x + width, p.y));

  std::string path_text = "tessary";
  std::string syntax = "Texto sem formatação";
  bool modified = false;
  if (app.active < app.documents.size()) {
    const Document& doc = app.documents[app.active];
    path_text = text::path_to_text(doc.path);
    syntax = std::string(highlight::highlighter().syntax_name(doc.extension_lower));
    modified = doc.is_modified();
  }
  const float top = ImGui::GetCursorPosY();
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  const float row = ImGui::GetTextLineHeight();
  const float small = line_height(STATUS_TEXT_SIZE);
  centre_in_row(top, row, small);
  label(path_text, STATUS_TEXT_SIZE, TEXT_COLOUR);
  if (!app.status.empty()) {
    ImGui::SameLine();
    centre_in_row(top, row, small);
    label("—", STATUS_TEXT_SIZE, DIM_TEXT);
    ImGui::SameLine();
    centre_in_row(top, row, small);
    label(app.status, STATUS_TEXT_SIZE, DIM_TEXT);
  }

  // Right to left: the caret position at the edge, the modified mark before it.
  const std::string caret = "Ln " + std::to_string(app.cursor_line) + ", Col " + std::to_string(app.cursor_column) + "   " + syntax + "   UTF-8";
  ImGui::PushFont(nullptr, STATUS_TEXT_SIZE);
  const float caret_w = ImGui::CalcTextSize(caret.c_str()).x;
  ImGui::PopFont();
  const float x = right - caret_w;
  if (modified) {
    const float mark_w = ImGui::CalcTextSize("●").x;
    const float mx = x - ImGui::GetStyle().ItemSpacing.x - mark_w;
    ImGui::SameLine(mx);
    centre_in_row(top, row, row);
    label("●", MODIFIED_MARK);
  }
  ImGui::SameLine(x);
  centre_in_row(top, row, small);
  label(caret, STATUS_TEXT_SIZE, CARET_TEXT);
  ImGui::End();
}

// Returns the explorer's width after the user's drag, if any.
float explorer(DesktopApp& app, ImVec2 origin, float height) {
  ImGui::SetNextWindowSizeConstraints(ImVec2(pixels(EXPLORER_MIN_WIDTH), height),
                                      ImVec2(pixels(EXPLORER_MAX_WIDTH), height));
  ImGui::SetNextWindowSize(ImVec2(pixels(EXPLORER_WIDTH), height), ImGuiCond_Once);
  ImGui::SetNextWindowPos(origin);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, BAR_BACKGROUND);
  ImGui::PushStyleColor(ImGuiCol_ResizeGrip, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ResizeGripHovered, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_ResizeGripActive, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, pixels(ImVec2(4.0f, 2.0f)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(EXPLORER, nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(4);
  const float width = ImGui::GetWindowWidth();
  const ImVec2 p = ImGui::GetWindowPos();
  edge_line(ImVec2(p.x + width - 1.0f, p.y), ImVec2(p.x + width - 1.0f, p.y + height));

  gap_y(4.0f);
  const float top = ImGui::GetCursorPosY();
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  const float row = ImGui::GetTextLineHeight();  // a small button has no vertical padding
  centre_in_row(top, row, line_height(HEADER_SIZE));
  label("EXPLORER", HEADER_SIZE, DIM_TEXT);
  const float button_w = ImGui::CalcTextSize("⟳").x + 2.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::SameLine(right - button_w);
  ImGui::SetCursorPosY(top);
  const bool reload = ImGui::SmallButton("⟳");
  ImGui::SetItemTooltip("Recarregar");
  ImGui::Separator();

  if (!app.tree) {
    ImGui::TextUnformatted("Nenhuma pasta aberta");
  } else {
    const files::FileTree& tree = *app.tree;
    const std::filesystem::path* active_path =
        app.active < app.documents.size() ? &app.documents[app.active].path : nullptr;
    std::optional<std::size_t> clicked;
    ImGui::BeginChild("tree", ImVec2(0.0f, 0.0f));
    for (std::size_t index : tree.visible_rows()) {
      const files::TreeEntry& entry = tree.entries[index];
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pixels(static_cast<float>(entry.depth) * FOLDER_INDENT + 4.0f));
      const char* mark = !entry.is_folder ? "·" : tree.is_collapsed(entry.path) ? "▸" : "▾";
      const auto name = text::final_component(entry.path);
      const std::string row_text = std::string(mark) + " " + (name ? text::path_to_text(*name) : std::string());
      const bool selected = active_path && text::paths_equal(entry.path, *active_path);
      if (selectable_label(row_text, selected, entry.is_folder ? ACCENT : TEXT_COLOUR, static_cast<ImGuiID>(index)))
        clicked = index;
    }
    ImGui::EndChild();
    if (clicked) {
      const files::TreeEntry entry = tree.entries[*clicked];
      if (entry.is_folder) {
        app.tree->toggle_collapsed(entry.path);
      } else {
        app.open_file(entry.path);
      }
    }
  }
  ImGui::End();
  if (reload) app.reload_tree();
  return width;
}

void central_area(DesktopApp& app, const Fonts& fonts, ImVec2 origin, ImVec2 size) {
  const highlight::Rgba bg = highlight::highlighter().default_background;
  begin_panel(CENTRAL_AREA, origin, size, ImVec2(0.0f, 0.0f), ImVec4(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f),
              ImGuiWindowFlags_NoScrollWithMouse);
  if (!app.documents.empty()) {
    code_view(app, fonts);
  } else {
    welcome_screen(app);
  }
  ImGui::End();
}

}  // namespace

void layout_panels(DesktopApp& app, const Fonts& fonts) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 pos = viewport->WorkPos;
  const ImVec2 size = viewport->WorkSize;
  const float top_h = std::max(pixels(MIN_BAR_HEIGHT), tab_strip_height() + pixels(6.0f));
  const float status_h = std::max(pixels(MIN_BAR_HEIGHT), ImGui::GetTextLineHeight() + pixels(6.0f));

  top_bar(app, pos, size.x, top_h);
  const float middle_top = pos.y + top_h;
  const float middle_h = std::max(0.0f, size.y - top_h - status_h);
  float left = 0.0f;
  if (app.show_explorer) left = explorer(app, ImVec2(pos.x, middle_top), middle_h);
  central_area(app, fonts, ImVec2(pos.x + left, middle_top), ImVec2(std::max(0.0f, size.x - left), middle_h));
  // After the code, which moves the caret: a key shows its line and column
  // in the frame that shows its effect, not one frame later.
  status_bar(app, ImVec2(pos.x, pos.y + size.y - status_h), size.x, status_h);
}

}  // namespace gui

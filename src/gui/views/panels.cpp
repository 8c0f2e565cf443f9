/*
 * Lays out the main window in each frame: the tab bar on top, the explorer at the left when shown,
 * the code or welcome screen beside it and the status bar at the bottom. layout_panels works out
 * the heights and calls the panels in an order that lets later ones show what earlier ones
 * changed. Clicks on tabs and tree rows are noted while drawing and applied once the lists are no
 * longer being walked. Scroll positions of the tab strip live in ImGui's window storage, not in
 * DesktopApp. fit_status makes no ImGui calls itself: it shortens the status texts with a
 * measuring function it is given.
 */
#include "gui/views/panels.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/views/code_view.hpp"
#include "gui/views/style.hpp"
#include "gui/views/welcome.hpp"
#include "gui/views/widgets.hpp"
#include "highlight/highlighter.hpp"
#include "imgui_internal.h"
#include "text/path.hpp"
#include "text/utf8.hpp"
#include "text/visible.hpp"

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
constexpr ImVec2 CLOSE_PADDING = ImVec2(3.0f, 1.0f);
constexpr float TAB_GAP = 4.0f;
constexpr float ARROW_GAP = 2.0f;
constexpr float WHEEL_STEP = 40.0f;
#ifdef _WIN32
constexpr const char* PATH_SEPARATORS = "/\\";
#else
// Here a backslash can be part of a file name, so it must not split a path.
constexpr const char* PATH_SEPARATORS = "/";
#endif

// Passing no font to PushFont keeps the current one and changes its size alone.
float line_height(float size) {
  ImGui::PushFont(nullptr, size);
  const float h = ImGui::GetTextLineHeight();
  ImGui::PopFont();
  return h;
}

// Centres an item of height `h` in a row of height `row` that starts at `top`.
void centre_in_row(float top, float row, float h) { ImGui::SetCursorPosY(top + (row - h) * 0.5f); }

// Position and size are used as given, while the padding goes through pixels() here. The styles
// are popped right after Begin, so they shape the panel but not its contents; the counts in the
// pops must match the pushes. The caller ends the panel with ImGui::End.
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

// Takes screen coordinates, and draws into whichever window is current.
void edge_line(ImVec2 a, ImVec2 b) {
  ImGui::GetWindowDrawList()->AddLine(a, b, ImGui::GetColorU32(ImGuiCol_Separator));
}

// Used both for the bar's height and for the row inside it, so that the two agree.
float tab_strip_height() { return ImGui::GetFrameHeight(); }

// The modified mark is part of the label, so it is measured with it and the tab widens when the
// document becomes modified.
std::string tab_label(const Document& doc) {
  const std::string name = text::visible_text(doc.display_name());
  return doc.is_modified() ? "● " + name : name;
}

// Where each tab starts and ends in the strip, as the strip lays them out:
// the label, the item spacing, the close button and a gap of 4.
struct TabSpan {
  // Measured from the left end of the unscrolled strip; `end` leaves out the gap before the next
  // tab.
  float start = 0.0f, end = 0.0f;
};
// Must follow the drawing loop in top_bar: the same fonts, paddings and gaps. If the two differ,
// bringing a tab into view and the arrows stop at the wrong places.
std::vector<TabSpan> tab_spans(const std::vector<std::string>& labels) {
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // CalcTextSize measures at the current font size, so the close mark is measured at the size it
  // is drawn.
  ImGui::PushFont(nullptr, CLOSE_MARK_SIZE);
  const float close_w = ImGui::CalcTextSize("✕").x + 2.0f * pixels(CLOSE_PADDING.x);
  ImGui::PopFont();
  std::vector<TabSpan> spans;
  spans.reserve(labels.size());
  float x = 0.0f;
  for (const std::string& label : labels) {
    const float w = ImGui::CalcTextSize(label.data(), label.data() + label.size()).x;
    spans.push_back({x, x + w + spacing + close_w});
    // With labels 50 wide, a spacing of 8, a close button of 17 and a gap of 4, the first tab
    // spans 0 to 75 and the second starts at 79.
    x = spans.back().end + pixels(TAB_GAP);
  }
  return spans;
}

// Settles the scroll before the tabs are drawn, so that the active tab and the wheel take effect
// in this frame.
void top_bar(DesktopApp& app, ImVec2 origin, float width, float height) {
  begin_panel(TOP_BAR, origin, ImVec2(width, height), ImVec2(6.0f, 3.0f), BAR_BACKGROUND);
  const float row = tab_strip_height();
  std::vector<std::string> labels;
  labels.reserve(app.documents.size());
  for (const Document& doc : app.documents) labels.push_back(tab_label(doc));
  const std::vector<TabSpan> spans = tab_spans(labels);
  const float total = spans.empty() ? 0.0f : spans.back().end;

  // The strip keeps its own scroll: the active tab is brought fully into
  // view in the frame that changes it, and arrows at the strip's right end
  // (only when the tabs overflow) scroll it a tab at a time.
  ImGuiStorage* memory = ImGui::GetStateStorage();
  // The storage belongs to the bar's window, as it is fetched before the child begins. It keeps
  // the scroll, the document last seen active and the strip width last used.
  const ImGuiID scroll_key = ImGui::GetID("##tabs_scroll");
  const ImGuiID active_key = ImGui::GetID("##tabs_active");
  const ImGuiID width_key = ImGui::GetID("##tabs_width");
  const float avail = ImGui::GetContentRegionAvail().x;
  const float arrow = row;
  const bool overflow = total > avail;
  // With 300 available, arrows of 20 and gaps of 2, the strip gets 300 - 40 - 4 = 256. The minimum
  // of 1 matters because BeginChild reads a width of 0 as all the room left.
  const float strip_w = overflow ? std::max(1.0f, avail - 2.0f * arrow - 2.0f * pixels(ARROW_GAP)) : avail;
  float scroll = memory->GetFloat(scroll_key, 0.0f);
  // Masked to 31 bits so that the id is never negative and -1 can mean no active document.
  const int active_id = app.active < app.documents.size() ? static_cast<int>(app.documents[app.active].id & 0x7fffffff) : -1;
  // Runs when the active tab or the strip width has changed. Done in each frame, it would undo the
  // user's own scrolling.
  if (active_id >= 0 && (memory->GetInt(active_key, -1) != active_id || memory->GetFloat(width_key, -1.0f) != strip_w)) {
    const TabSpan& a = spans[app.active];
    if (a.start < scroll) scroll = a.start;
    // In a strip of 256 scrolled to 0, a tab from 200 to 300 gives a scroll of 300 - 256 = 44.
    if (a.end > scroll + strip_w) scroll = a.end - strip_w;
  }
  memory->SetInt(active_key, active_id);
  memory->SetFloat(width_key, strip_w);

  const ImVec2 strip_at = ImGui::GetCursorScreenPos();
  // The pointer is over the child window that holds the tabs, so without the child flag the bar
  // would not count as hovered.
  if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) &&
      ImGui::IsMouseHoveringRect(strip_at, ImVec2(strip_at.x + strip_w, strip_at.y + row))) {
    const ImGuiIO& io = ImGui::GetIO();
    scroll -= (io.MouseWheel + io.MouseWheelH) * pixels(WHEEL_STEP);
  }
  // Closing tabs can leave the stored scroll beyond the new end. The inner maximum keeps the upper
  // limit from falling below 0 when the tabs fit.
  scroll = std::clamp(scroll, 0.0f, std::max(0.0f, total - strip_w));

  // Both calls apply to the next window begun, so they must stay just before BeginChild. Without a
  // stated content size ImGui would limit the scroll by the width it measured a frame earlier.
  ImGui::SetNextWindowContentSize(ImVec2(total, 0.0f));
  ImGui::SetNextWindowScroll(ImVec2(scroll, 0.0f));
  ImGui::BeginChild("tabs", ImVec2(strip_w, row), ImGuiChildFlags_None,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  // Closing a tab inside the loop would change the documents that `labels` and `spans` are indexed
  // alongside.
  std::optional<std::size_t> clicked, close_clicked;
  const float label_h = ImGui::GetTextLineHeight();
  for (std::size_t i = 0; i < app.documents.size(); ++i) {
    const Document& doc = app.documents[i];
    if (i > 0) ImGui::SameLine(0.0f, pixels(TAB_GAP));
    centre_in_row(0.0f, row, label_h);
    // The widget id comes from the document, not its position, so it stays the same when a tab
    // before it closes.
    if (selectable_label(labels[i], i == app.active, TEXT_COLOUR, static_cast<ImGuiID>(doc.id))) clicked = i;
    ImGui::SameLine();
    ImGui::PushID(static_cast<int>(doc.id));
    ImGui::PushFont(nullptr, CLOSE_MARK_SIZE);
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, pixels(CLOSE_PADDING));
    // Asked for after the small font and padding are pushed, so this is the height of the close
    // button itself.
    centre_in_row(0.0f, row, ImGui::GetFrameHeight());
    if (ImGui::Button("✕")) close_clicked = i;
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::PopID();
  }
  ImGui::EndChild();

  if (overflow) {
    // The arrows step to the tab boundary beyond the view's edge.
    ImGui::PushItemFlag(ImGuiItemFlags_ButtonRepeat, true);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0.0f, 0.0f));
    ImGui::SameLine(0.0f, pixels(ARROW_GAP));
    ImGui::BeginDisabled(scroll <= 0.0f);
    if (ImGui::ArrowButton("##tabs_left", ImGuiDir_Left)) {
      float to = 0.0f;
      // The spans run from left to right, so the last match wins: with starts at 0, 79 and 158 and
      // a scroll of 100, the step goes to 79. The half pixel keeps a tab already at the edge from
      // matching itself, so the next step goes on to 0.
      for (const TabSpan& s : spans)
        if (s.start < scroll - 0.5f) to = s.start;
      scroll = to;
    }
    ImGui::EndDisabled();
    ImGui::SameLine(0.0f, pixels(ARROW_GAP));
    ImGui::BeginDisabled(scroll + strip_w >= total);
    if (ImGui::ArrowButton("##tabs_right", ImGuiDir_Right)) {
      // The first tab that ends beyond the right edge is brought fully in: with ends at 75, 154
      // and 233 and a strip of 100 at scroll 0, the scroll becomes 154 - 100 = 54.
      for (const TabSpan& s : spans)
        if (s.end > scroll + strip_w + 0.5f) {
          scroll = s.end - strip_w;
          break;
        }
    }
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopItemFlag();
  }
  // The tabs are already drawn, so a step by arrow shows in the next frame, which reads this
  // value.
  memory->SetFloat(scroll_key, std::clamp(scroll, 0.0f, std::max(0.0f, total - strip_w)));
  const ImVec2 p = ImGui::GetWindowPos();
  edge_line(ImVec2(p.x, p.y + height - 1.0f), ImVec2(p.x + width, p.y + height - 1.0f));
  ImGui::End();
  // Both indexes refer to the list as drawn. Selecting does not change that list, so it can come
  // before closing.
  if (clicked) app.active = *clicked;
  if (close_clicked) app.close_tab(*close_clicked);
}

// Measures first and draws afterwards: fit_status decides what remains of the texts, then the left
// part is placed from the left and the right part by its measured width.
void status_bar(const DesktopApp& app, ImVec2 origin, float width, float height) {
  begin_panel(STATUS_BAR, origin, ImVec2(width, height), ImVec2(8.0f, 3.0f), BAR_BACKGROUND);
  const ImVec2 p = ImGui::GetWindowPos();
  edge_line(p, ImVec2(p.x + width, p.y));

  std::string path_text = "tessary";
  std::string syntax = "Texto sem formatação";
  bool modified = false;
  if (app.active < app.documents.size()) {
    const Document& doc = app.documents[app.active];
    path_text = text::visible_text(text::path_to_text(doc.path));
    syntax = std::string(highlight::highlighter().syntax_name(doc.extension_lower));
    modified = doc.is_modified();
  }
  const float top = ImGui::GetCursorPosY();
  const float left = ImGui::GetCursorPosX();
  const float right = left + ImGui::GetContentRegionAvail().x;
  const float row = ImGui::GetTextLineHeight();
  const float small = line_height(STATUS_TEXT_SIZE);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  // The mark's width and one spacing are taken off the room given to fit_status, which knows
  // nothing of the mark.
  const float mark_w = modified ? ImGui::CalcTextSize("●").x + spacing : 0.0f;

  // `measure` uses the current font, so the smaller size must stay pushed until the last
  // measurement and match the size the labels are drawn with.
  ImGui::PushFont(nullptr, STATUS_TEXT_SIZE);
  const auto measure = [](std::string_view s) { return ImGui::CalcTextSize(s.data(), s.data() + s.size()).x; };
  const StatusTexts texts =
      fit_status({path_text, text::visible_text(app.status),
                  "Ln " + std::to_string(app.cursor_line) + ", Col " + std::to_string(app.cursor_column), syntax, "UTF-8"},
                 right - left - mark_w, spacing, measure);
  const float right_w = measure(texts.right);
  ImGui::PopFont();

  centre_in_row(top, row, small);
  label(texts.path, STATUS_TEXT_SIZE, TEXT_COLOUR);
  if (!texts.message.empty()) {
    ImGui::SameLine();
    centre_in_row(top, row, small);
    label("—", STATUS_TEXT_SIZE, DIM_TEXT);
    ImGui::SameLine();
    centre_in_row(top, row, small);
    label(texts.message, STATUS_TEXT_SIZE, DIM_TEXT);
  }

  // Right to left: the caret position at the edge, the modified mark before it.
  const float x = right - right_w;
  // With the right edge at 800, a right text of 200 and 18 for the mark, the text starts at 600
  // and the mark at 582.
  if (modified) {
    ImGui::SameLine(x - mark_w);
    centre_in_row(top, row, row);
    label("●", MODIFIED_MARK);
  }
  if (!texts.right.empty()) {
    ImGui::SameLine(x);
    centre_in_row(top, row, small);
    label(texts.right, STATUS_TEXT_SIZE, CARET_TEXT);
  }
  ImGui::End();
}

// Returns the explorer's width after the user's drag, if any.
float explorer(DesktopApp& app, ImVec2 origin, float height) {
  // The smallest and largest heights are equal, so dragging can change the width alone.
  ImGui::SetNextWindowSizeConstraints(ImVec2(pixels(EXPLORER_MIN_WIDTH), height),
                                      ImVec2(pixels(EXPLORER_MAX_WIDTH), height));
  // Sets the starting width once; after that the user's drag decides it for the rest of the run.
  ImGui::SetNextWindowSize(ImVec2(pixels(EXPLORER_WIDTH), height), ImGuiCond_Once);
  ImGui::SetNextWindowPos(origin);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, BAR_BACKGROUND);
  // The grips are made invisible, not removed, so the window can still be resized.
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
  // Begin has already applied a drag, so the returned width lets the central area follow the
  // explorer's edge in the same frame.
  const float width = ImGui::GetWindowWidth();
  const ImVec2 p = ImGui::GetWindowPos();
  edge_line(ImVec2(p.x + width - 1.0f, p.y), ImVec2(p.x + width - 1.0f, p.y + height));

  gap_y(4.0f);
  const float top = ImGui::GetCursorPosY();
  const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  const float row = ImGui::GetTextLineHeight();  // a small button has no vertical padding
  centre_in_row(top, row, line_height(HEADER_SIZE));
  label("EXPLORER", HEADER_SIZE, DIM_TEXT);
  // A small button drops its vertical padding but keeps the horizontal one, so both sides are
  // added to place it flush right.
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
    // Null when no document is active, and then no row is marked as selected. The pointer is used
    // only while the rows are drawn, before a file can be opened below.
    const std::filesystem::path* active_path =
        app.active < app.documents.size() ? &app.documents[app.active].path : nullptr;
    std::optional<std::size_t> clicked;
    ImGui::BeginChild("tree", ImVec2(0.0f, 0.0f));
    // The rows are indexes into `entries`, not positions on the screen, so a noted click still
    // finds its entry after the loop.
    for (std::size_t index : tree.visible_rows()) {
      const files::TreeEntry& entry = tree.entries[index];
      // An entry at depth 2 is moved in by 2 * 12 + 4 = 28 before pixels() is applied.
      ImGui::SetCursorPosX(ImGui::GetCursorPosX() + pixels(static_cast<float>(entry.depth) * FOLDER_INDENT + 4.0f));
      const char* mark = !entry.is_folder ? "·" : tree.is_collapsed(entry.path) ? "▸" : "▾";
      // A path without a final component leaves the row with its mark alone.
      const auto name = text::final_component(entry.path);
      const std::string row_text = std::string(mark) + " " + (name ? text::visible_text(text::path_to_text(*name)) : std::string());
      const bool selected = active_path && text::paths_equal(entry.path, *active_path);
      if (selectable_label(row_text, selected, entry.is_folder ? ACCENT : TEXT_COLOUR, static_cast<ImGuiID>(index)))
        clicked = index;
    }
    ImGui::EndChild();
    if (clicked) {
      // A copy, so that the path handed on does not depend on the tree staying unchanged during
      // the call.
      const files::TreeEntry entry = tree.entries[*clicked];
      if (entry.is_folder) {
        app.tree->toggle_collapsed(entry.path);
      } else {
        app.open_file(entry.path);
      }
    }
  }
  ImGui::End();
  // Left until the end because `tree` above refers into `app.tree`.
  if (reload) app.reload_tree();
  return width;
}

// Fills the area with the highlighter's own background, its 0 to 255 channels turned into ImGui's
// 0 to 1.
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

// Shortens the texts in a fixed order, testing again after each step: the folders of the path, the
// right part, the middle of the file name, then the message. Once everything fits, the later steps
// change nothing. If the room is too small even for the shortest forms, those are returned
// although they are wider.
StatusTexts fit_status(StatusParts parts, float room, float spacing,
                       const std::function<float(std::string_view)>& width) {
  constexpr std::string_view ELLIPSIS = "…";
  constexpr std::string_view RIGHT_GAP = "   ";
  // At least this many characters of a file name stay, its two ends.
  constexpr std::size_t NAME_KEPT = 12;
  // The drop indexes further down rely on this order.
  std::vector<std::string> right{parts.position, parts.syntax, parts.encoding};
  const auto joined = [&] {
    std::string out;
    for (const std::string& r : right) {
      if (!out.empty()) out += RIGHT_GAP;
      out += r;
    }
    return out;
  };
  const float dash = width("—");
  // A message costs its own width plus the dash with a spacing on each side; an empty one costs
  // nothing.
  const auto left_width = [&](std::string_view path, std::string_view message) {
    return width(path) + (message.empty() ? 0.0f : 2.0f * spacing + dash + width(message));
  };
  // Left and right stay at least two spacings apart. With a path of 100, a message of 60, a dash
  // of 10, a spacing of 8 and a right part of 120, the sum is 186 + 136 = 322, which must not
  // exceed the room.
  const auto fits = [&](std::string_view path, std::string_view message) {
    const std::string r = joined();
    return left_width(path, message) + (r.empty() ? 0.0f : 2.0f * spacing + width(r)) <= room;
  };
  std::string& path = parts.path;
  std::string& message = parts.message;
  if (!fits(path, message)) {
    // "…" and the longest tail of whole components that fits, at least the name.
    std::size_t sep = path.find_first_of(PATH_SEPARATORS, 1);
    std::string best;
    // For "/home/src/a.cpp" the candidates are "…/src/a.cpp" and then "…/a.cpp". The search starts
    // after the first character, since a cut at the leading separator would remove nothing.
    while (sep != std::string::npos) {
      std::string candidate = std::string(ELLIPSIS) + path.substr(sep);
      const bool last = path.find_first_of(PATH_SEPARATORS, sep + 1) == std::string::npos;
      if (fits(candidate, message) || last) {
        best = std::move(candidate);
        break;
      }
      sep = path.find_first_of(PATH_SEPARATORS, sep + 1);
    }
    // Replacing a very short folder by the ellipsis may gain nothing, and then the path stays
    // whole. A path without a separator to cut at leaves `best` empty.
    if (!best.empty() && width(best) < width(path)) path = std::move(best);
  }
  // The right part gives way: the language, the encoding, the position.
  for (const std::size_t drop : {1u, 1u, 0u}) {
    if (fits(path, message)) break;
    // Each index counts in what is left: the first 1 removes the language, the second 1 the
    // encoding that moved into its place, and 0 the position.
    right.erase(right.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  // The longest cut in [0, most] that fits, by halving: `fits_at` grows no
  // easier as the cut keeps more (texts are measured on every frame).
  const auto longest = [](std::size_t most, const auto& fits_at) {
    std::size_t lo = 0, hi = most;
    while (lo < hi) {
      // Rounded up so that `lo = mid` always advances; rounded down, the loop would stall when the
      // two differ by 1. With most 10 and a longest fit of 7, it tries 5, 8, 6 and 7. A result of
      // 0 was never tested, so it means that no tried cut fitted.
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (fits_at(mid)) lo = mid; else hi = mid - 1;
    }
    return lo;
  };
  if (!fits(path, message)) {
    // The name in its middle, down to its two ends.
    const std::size_t slash = path.find_last_of(PATH_SEPARATORS);
    // The folders before the name are kept as they are in `head`, so this step shortens the name
    // alone.
    const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
    const std::string head = path.substr(0, name_at);
    const std::string name = path.substr(name_at);
    const std::size_t chars = text::char_count(name);
    if (chars > NAME_KEPT) {
      const auto cut = [&](std::size_t keep) { return head + text::shorten_middle(name, keep); };
      const std::size_t most = chars - 1;
      const std::size_t keep = longest(most, [&](std::size_t k) { return k >= NAME_KEPT && fits(cut(k), message); });
      path = cut(std::max(keep, NAME_KEPT));
    }
  }
  if (!fits(path, message) && !message.empty()) {
    // Then the message, from its end.
    const std::size_t chars = text::char_count(message);
    // The cut counts characters and is then turned into a byte offset, so a character of several
    // bytes is not split.
    const auto cut = [&](std::size_t keep) {
      return message.substr(0, text::byte_offset(message, keep)) + std::string(ELLIPSIS);
    };
    // The message is not empty here, so `chars - 1` cannot wrap around. The whole message is
    // already known not to fit, which makes one character less the most to try.
    const std::size_t keep = longest(chars - 1, [&](std::size_t k) { return k > 0 && fits(path, cut(k)); });
    // When not even one character fits, the message goes altogether, and its dash with it.
    message = keep > 0 ? cut(keep) : std::string();
  }
  return {std::move(path), std::move(message), joined()};
}

// The bars span the full width and the middle takes the height they leave.
void layout_panels(DesktopApp& app, const Fonts& fonts) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 pos = viewport->WorkPos;
  const ImVec2 size = viewport->WorkSize;
  // The extra 6 covers the padding of 3 above and below that both bars pass to begin_panel, so a
  // change there must be made here too.
  const float top_h = std::max(pixels(MIN_BAR_HEIGHT), tab_strip_height() + pixels(6.0f));
  const float status_h = std::max(pixels(MIN_BAR_HEIGHT), ImGui::GetTextLineHeight() + pixels(6.0f));

  // Drawn first, because a click on a tab changes the active document and the panels after it then
  // show the new one in this frame.
  top_bar(app, pos, size.x, top_h);
  const float middle_top = pos.y + top_h;
  // A window of 600 with bars of 24 and 23 leaves 553. One lower than its bars gives 0 instead of
  // a negative height.
  const float middle_h = std::max(0.0f, size.y - top_h - status_h);
  // Stays 0 while the explorer is hidden, so the central area then starts at the window's left
  // edge.
  float left = 0.0f;
  if (app.show_explorer) left = explorer(app, ImVec2(pos.x, middle_top), middle_h);
  central_area(app, fonts, ImVec2(pos.x + left, middle_top), ImVec2(std::max(0.0f, size.x - left), middle_h));
  // After the code, which moves the caret: a key shows its line and column
  // in the frame that shows its effect, not one frame later.
  status_bar(app, ImVec2(pos.x, pos.y + size.y - status_h), size.x, status_h);
}

}  // namespace gui

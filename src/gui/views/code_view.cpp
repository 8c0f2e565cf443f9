#include "gui/views/code_view.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <span>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/state/edit_model.hpp"
#include "gui/state/text_units.hpp"
#include "gui/views/clipboard.hpp"
#include "gui/views/style.hpp"
#include "gui/views/text_metrics.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/line_cache.hpp"
#include "imgui.h"
#include "imgui_internal.h"

namespace gui {
namespace {

ViewTrace* traced = nullptr;  // set only by tests

// Lengths in points, in the screen's pixels.
float gutter_width() { return pixels(58.0f); }
float number_right() { return pixels(48.0f); }  // right edge of the line numbers, from the gutter's left
float margin_x() { return pixels(4.0f); }       // between the gutter and the text
float margin_y() { return pixels(2.0f); }
float caret_room() { return pixels(8.0f); }  // past the widest line, so a caret at its end shows
constexpr std::size_t MIN_ROWS = 30;
constexpr ImU32 GUTTER_FILL = IM_COL32(30, 34, 43, 255);
constexpr ImU32 NUMBER_COLOUR = IM_COL32(110, 120, 140, 255);
constexpr ImU32 SELECTION_COLOUR = IM_COL32(64, 84, 122, 255);
constexpr ImU32 MARK_COLOUR = IM_COL32(230, 120, 90, 255);  // stands out from every syntax colour
// Edits reaching further than this from the caret rescan every line for the width.
constexpr std::size_t WIDTH_RESCAN_LINES = 10'000;
// Lines coloured ahead per step: a few milliseconds of ordinary code, so a
// key that comes meanwhile waits no longer than that.
constexpr std::size_t AHEAD_STEP_LINES = 1024;
// Work towards a view far past the colours known, within its own frame:
// whichever bound comes first.
constexpr double FRAME_AHEAD_MS = 40.0;
constexpr std::size_t FRAME_AHEAD_LINES = 16 * AHEAD_STEP_LINES;
// Colours ahead stop before a line this long: tokenizing it whole can cost
// seconds on text whose patterns search far (emphasis marks that never
// close), and work between frames cannot be cut short inside a line.
constexpr std::size_t AHEAD_LINE_BYTES_MOST = 64 * 1024;
// The start-up colouring tokenizes each first line only this far, as a
// frame draws it, so that one long line cannot hold the window back.
constexpr std::size_t FIRST_FRAME_LINE_BYTES = 4096;
// Rows a drag held just past the text's edge scrolls in a second (up to six times that further away).
constexpr float PULL_ROWS_PER_SECOND = 12.0f;

ImU32 colour(highlight::Rgba c) { return IM_COL32(c.r, c.g, c.b, 255); }

// The document's lines as the highlight cache reads them: without "\n",
// a "\r" before it kept.
class TextLines final : public highlight::LineSource {
 public:
  TextLines(const DocumentText& text, const LineIndex& lines) : text_(text), lines_(lines) {}
  std::size_t line_count() const override { return lines_.count(); }
  std::string_view line(std::size_t i) const override {
    const std::size_t from = lines_.start(i);
    const std::size_t to = i + 1 < lines_.count() ? lines_.start(i + 1) - 1 : text_.size();
    return text_.view(from, to);
  }

 private:
  const DocumentText& text_;
  const LineIndex& lines_;
};

// What the view keeps between frames, for the central area as a whole (one
// scroll position for every document), in the central window's storage.
struct ViewMemory {
  ImGuiStorage* storage;
  ImGuiID child_key, shown_key, away_key, pull_key;

  ImGuiWindow* child() const { return static_cast<ImGuiWindow*>(storage->GetVoidPtr(child_key)); }
  void set_child(ImGuiWindow* w) const { storage->SetVoidPtr(child_key, w); }
  // Document ids are unique for the run; the low bits tell a switch.
  bool shown_changed(std::uint64_t id) const {
    return storage->GetInt(shown_key, -1) != static_cast<int>(id & 0x7fffffff);
  }
  void set_shown(std::uint64_t id) const { storage->SetInt(shown_key, static_cast<int>(id & 0x7fffffff)); }
  bool clicked_away() const { return storage->GetBool(away_key, false); }
  void set_clicked_away(bool v) const { storage->SetBool(away_key, v); }
  bool pulling() const { return storage->GetBool(pull_key, false); }
  void set_pulling(bool v) const { storage->SetBool(pull_key, v); }
};

ViewMemory view_memory(ImGuiWindow* parent) {
  return ViewMemory{&parent->StateStorage, parent->GetID("##code_child"), parent->GetID("##code_shown"),
                    parent->GetID("##code_away"), parent->GetID("##code_pull")};
}

Chars line_chars(const DocumentText& text, const LineIndex& lines, std::size_t line) {
  return code_points(text.view(lines.start(line), lines.content_end(text, line)));
}

void update_widest(EditorState& st, const DocumentText& text, std::size_t first_changed, bool rebuilt) {
  const LineIndex& lines = st.model.lines();
  const std::size_t caret_line = lines.line_of(st.model.caret());
  std::size_t from = first_changed;
  std::size_t to = std::max(first_changed, caret_line) + 1;
  if (rebuilt || to - from > WIDTH_RESCAN_LINES) {
    st.widest_columns = Chars{0};
    from = 0;
    to = lines.count();
  }
  to = std::min(to, lines.count());
  // A line has at most as many characters as bytes: only lines longer in
  // bytes than the widest so far are counted.
  for (std::size_t l = from; l < to; ++l) {
    const std::size_t bytes = (l + 1 < lines.count() ? lines.start(l + 1) : text.size()) - lines.start(l);
    if (most_chars_in(bytes) > st.widest_columns)
      st.widest_columns = std::max(st.widest_columns, line_chars(text, lines, l));
  }
}

// Works out the colours' start states from `coloured_ahead` towards line
// `upto` for about `budget_ms` and at most `max_lines`; true while some remain.
bool advance_colours(Document& doc, std::size_t upto, double budget_ms,
                     std::size_t max_lines = static_cast<std::size_t>(-1)) {
  EditorState& st = doc.editor;
  const LineIndex& lines = st.model.lines();
  upto = std::min({upto, lines.count(), st.coloured_ahead + std::min(max_lines, lines.count())});
  if (st.ahead_stopped || st.coloured_ahead >= upto) return false;
  const TextLines source(doc.text, lines);
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::duration<double, std::milli>(budget_ms);
  do {
    std::size_t to = std::min(upto, st.coloured_ahead + AHEAD_STEP_LINES);
    for (std::size_t l = st.coloured_ahead; l < to; ++l) {
      const std::size_t end = l + 1 < lines.count() ? lines.start(l + 1) : doc.text.size();
      if (end - lines.start(l) > AHEAD_LINE_BYTES_MOST) {
        to = l;
        st.ahead_stopped = true;
        break;
      }
    }
    // Asking for one line makes the states of every line before it.
    if (to > st.coloured_ahead) st.colours.runs(source, to - 1, to);
    const std::size_t stalled = to > st.coloured_ahead ? st.colours.stalled_at() : highlight::LineCache::NO_LINE;
    if (stalled < to) {
      // A line that takes more than a call: the next slice goes on with it,
      // unless it was given up.
      st.coloured_ahead = std::max(st.coloured_ahead, stalled);
      if (!st.colours.pending()) st.ahead_stopped = true;
      break;
    }
    st.coloured_ahead = to;
  } while (!st.ahead_stopped && st.coloured_ahead < upto && clock::now() < until);
  return !st.ahead_stopped && st.coloured_ahead < upto;
}

// Whether the lines from `first` on colour in a frame: the states before
// them are known, or nearly, or left to the frame (past a long line).
bool colours_near(const EditorState& st, std::size_t first) {
  return st.ahead_stopped || first <= st.coloured_ahead + AHEAD_STEP_LINES;
}

// Binds the field's state to the document's text; true when it rebuilt it.
bool attach(Document& doc) {
  EditorState& st = doc.editor;
  const bool rebuilt = st.model.attach(doc.text);
  if (!st.colours_bound) {
    st.colours.set_extension(doc.extension_lower);
    st.colours_bound = true;
  }
  if (rebuilt) {
    st.colours.clear();
    st.coloured_ahead = 0;
    st.ahead_stopped = false;
  }
  return rebuilt;
}

// Tells the colours and the width what the edits since the last frame changed.
void take_changes(Document& doc, bool rebuilt) {
  EditorState& st = doc.editor;
  const std::size_t changed = st.model.take_first_changed_line();
  if (changed == EditModel::NO_LINE) return;
  st.colours.edited(changed);
  st.coloured_ahead = std::min(st.coloured_ahead, changed);
  st.ahead_stopped = false;  // the long line may be gone; found again if not
  update_widest(st, doc.text, changed, rebuilt);
}

struct Keys {
  ImGuiID owner;
  bool pressed(ImGuiKey k) const { return ImGui::IsKeyPressed(k, ImGuiInputFlags_Repeat, owner); }
};

struct Follow {
  bool caret_moved = false;
  float page_scroll = 0.0f;  // rows scrolled by PageUp/PageDown
};

// Keys and typed characters for the field, read with its owner id so
// shortcuts the shell took this frame are never seen.
Follow handle_keys(Document& doc, ImGuiID owner, std::size_t page_rows) {
  ImGuiIO& io = ImGui::GetIO();
  EditModel& m = doc.editor.model;
  DocumentText& text = doc.text;
  const Keys keys{owner};
  const bool ctrl = io.KeyCtrl && !io.KeyAlt;
  const bool shift = io.KeyShift;
  const std::size_t caret_before = m.caret();
  const std::size_t anchor_before = m.anchor();
  const std::uint64_t revision_before = m.revision();
  Follow follow;

  if (ctrl) {
    if (keys.pressed(ImGuiKey_A)) m.select_all(text);
    if (keys.pressed(ImGuiKey_C) && m.has_selection()) copy_to_clipboard(m.selected(text));
    if (keys.pressed(ImGuiKey_X) && m.has_selection()) {
      copy_to_clipboard(m.selected(text));
      m.erase_selection(text);
    }
    if (keys.pressed(ImGuiKey_V)) {
      // An empty clipboard leaves a selection alone.
      if (const std::string clip = clipboard_text(); !clip.empty()) m.paste(text, clip);
    }
    if (keys.pressed(ImGuiKey_Z)) shift ? m.redo(text) : m.undo(text);
    if (keys.pressed(ImGuiKey_Y)) m.redo(text);
  }
  auto motion = [&](ImGuiKey k, Motion plain, Motion with_ctrl) {
    if (keys.pressed(k)) m.move(text, io.KeyCtrl ? with_ctrl : plain, shift);
  };
  motion(ImGuiKey_LeftArrow, Motion::Left, Motion::WordLeft);
  motion(ImGuiKey_RightArrow, Motion::Right, Motion::WordRight);
  motion(ImGuiKey_Home, Motion::LineStart, Motion::DocStart);
  motion(ImGuiKey_End, Motion::LineEnd, Motion::DocEnd);
  if (keys.pressed(ImGuiKey_UpArrow)) m.move(text, Motion::Up, shift);
  if (keys.pressed(ImGuiKey_DownArrow)) m.move(text, Motion::Down, shift);
  if (keys.pressed(ImGuiKey_PageUp)) {
    m.move(text, Motion::Up, shift, page_rows);
    follow.page_scroll -= static_cast<float>(page_rows);
  }
  if (keys.pressed(ImGuiKey_PageDown)) {
    m.move(text, Motion::Down, shift, page_rows);
    follow.page_scroll += static_cast<float>(page_rows);
  }
  if (keys.pressed(ImGuiKey_Backspace)) {
    if (io.KeyCtrl && !m.has_selection()) m.move(text, Motion::WordLeft, true);
    m.erase_back(text);
  }
  if (keys.pressed(ImGuiKey_Delete)) {
    if (io.KeyCtrl && !m.has_selection()) m.move(text, Motion::WordRight, true);
    m.erase_forward(text);
  }
  if (keys.pressed(ImGuiKey_Enter) || keys.pressed(ImGuiKey_KeypadEnter)) m.line_break(text);

  // Ctrl held without Alt (AltGr) makes shortcuts, never text.
  if (!ctrl && !io.InputQueueCharacters.empty()) {
    std::string typed;
    for (const ImWchar c : io.InputQueueCharacters) {
      if (c < 0x20 || c == 0x7f) continue;  // Tab and other controls are not text here
      char utf8[5];
      const int n = ImTextCharToUtf8(utf8, static_cast<unsigned int>(c));
      typed.append(utf8, static_cast<std::size_t>(n));
    }
    m.type(text, typed);
    io.InputQueueCharacters.resize(0);
  }
  follow.caret_moved =
      m.caret() != caret_before || m.anchor() != anchor_before || m.revision() != revision_before;
  return follow;
}

struct Layout {
  ImVec2 origin;  // top-left of the scrolled content on screen
  float row = 0.0f;
  // The text's left edge, exact however far the view scrolled sideways:
  // characters and the caret are placed from it in double.
  double left = 0.0;
  float x_at(double width) const { return static_cast<float>(left + width); }
  float line_top(std::size_t line) const { return origin.y + margin_y() + static_cast<float>(line) * row; }
};

std::size_t hit(const Document& doc, const Layout& lay, TextMetrics& metrics, ImVec2 mouse) {
  const LineIndex& lines = doc.editor.model.lines();
  const float rel = (mouse.y - lay.origin.y - margin_y()) / lay.row;
  const std::size_t line =
      rel <= 0.0f ? 0 : std::min(static_cast<std::size_t>(rel), lines.count() - 1);
  return metrics.byte_at_x(doc.text, lines.start(line), lines.content_end(doc.text, line), static_cast<double>(mouse.x) - lay.left);
}

void handle_mouse(Document& doc, ImGuiID id, ImGuiWindow* child, const Layout& lay, TextMetrics& metrics, ViewMemory mem) {
  ImGuiContext& g = *GImGui;
  ImGuiIO& io = g.IO;
  EditModel& m = doc.editor.model;
  const bool hovered = ImGui::IsWindowHovered() && child->InnerClipRect.Contains(io.MousePos);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  if (hovered && io.MouseClicked[0]) {
    mem.set_clicked_away(false);
    const std::size_t at = hit(doc, lay, metrics, io.MousePos);
    if (io.MouseClickedCount[0] == 2) {
      m.select_word(doc.text, at);
    } else {
      m.set_caret(doc.text, at, io.KeyShift);
    }
    ImGui::SetActiveID(id, child);
    ImGui::SetFocusID(id, child);
  } else if (g.ActiveId == id) {
    // A drag held above or below the text pulls it along at a steady pace,
    // faster the further away, whether the mouse moves or not; the shell
    // draws frames for it only while this lasts.
    const ImRect& clip = child->InnerClipRect;
    const bool dragging = io.MouseClickedLastCount[0] < 2;
    const float beyond = io.MousePos.y < clip.Min.y ? io.MousePos.y - clip.Min.y
                         : io.MousePos.y > clip.Max.y ? io.MousePos.y - clip.Max.y : 0.0f;
    const bool pulling = dragging && io.MouseDown[0] && beyond != 0.0f;
    if (pulling) {
      const float rows_per_second = PULL_ROWS_PER_SECOND * std::clamp(std::fabs(beyond) / lay.row, 1.0f, 6.0f);
      // A frame after an idle wait counts as one frame of pulling, not the wait.
      const float dt = std::min(io.DeltaTime, 1.0f / 20.0f);
      ImGui::SetScrollY(child->Scroll.y + std::copysign(rows_per_second * lay.row * dt, beyond));
    }
    // A move and the release may arrive in one frame: follow the move first.
    if (dragging && (pulling || io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f))
      m.set_caret(doc.text, hit(doc, lay, metrics, io.MousePos), true);
    mem.set_pulling(pulling);
    if (!io.MouseDown[0]) {
      ImGui::ClearActiveID();
      mem.set_pulling(false);
    }
  } else {
    mem.set_pulling(false);
  }
}

void draw_selection(ImDrawList* dl, const Document& doc, const Layout& lay, TextMetrics& metrics, std::size_t line,
                    float y) {
  const EditModel& m = doc.editor.model;
  const auto [from, to] = m.selection();
  const LineIndex& lines = m.lines();
  const std::size_t start = lines.start(line);
  const std::size_t end = lines.content_end(doc.text, line);
  const std::size_t next = line + 1 < lines.count() ? lines.start(line + 1) : doc.text.size() + 1;
  if (to <= start || from >= next || (from >= end && to <= end && from == to)) return;
  const std::size_t a = std::max(from, start);
  const std::size_t b = std::min(to, end);
  const float x0 = lay.x_at(metrics.width(doc.text, start, std::min(a, end)));
  float x1 = lay.x_at(metrics.width(doc.text, start, b));
  // A selected line break shows as a little room after the line.
  if (to > end && from < next) x1 += metrics.space();
  if (x1 > x0) dl->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + lay.row), SELECTION_COLOUR);
}

// Draws [from, to) of `text` from `at`: its own glyphs, except that a
// control, direction or invisible character shows as the visible mark and a
// combining mark sits on the character before it, as the metrics measure.
void draw_text(ImDrawList* dl, ImFont* font, const TextMetrics& metrics, std::string_view text, std::size_t from,
               std::size_t to, ImVec2 at, ImU32 col) {
  const char* base = text.data();
  const float size = ImGui::GetFontSize();  // the code font's, as pushed at the window's scale
  // Printable ASCII only (most code): all in one go.
  const auto wide = std::find_if(base + from, base + to, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || TextMetrics::ascii_marked(u);
  });
  if (wide == base + to) {
    dl->AddText(font, size, at, col, base + from, base + to);
    return;
  }
  static constexpr char MARK[] = "\xEF\xBF\xBD";  // the visible mark, U+FFFD
  std::size_t run = from;
  float run_x = at.x, x = at.x, previous_x = at.x;
  for (std::size_t b = from; b < to;) {
    const std::size_t next = next_char(text, b);
    const CharShape shape = TextMetrics::shape(text, b, next);
    const float adv = metrics.advance(text, b, next);
    if (shape != CharShape::Plain) {
      if (run < b) dl->AddText(font, size, ImVec2(run_x, at.y), col, base + run, base + b);
      if (shape == CharShape::Marked)
        dl->AddText(font, size, ImVec2(x, at.y), MARK_COLOUR, MARK, MARK + sizeof MARK - 1);
      // The code font centres an accent in a cell of its own: it is drawn
      // in its letter's cell instead.
      if (shape == CharShape::OverPrevious)
        dl->AddText(font, size, ImVec2(previous_x, at.y), col, base + b, base + next);
      run = next;
      run_x = x + adv;
    }
    if (adv > 0.0f) previous_x = x;
    x += adv;
    b = next;
  }
  if (run < to) dl->AddText(font, size, ImVec2(run_x, at.y), col, base + run, base + to);
}

// Draws one line's visible part, run by run, from the cached colours.
void draw_line(ImDrawList* dl, const Document& doc, const Fonts& fonts, const Layout& lay, TextMetrics& metrics,
               std::size_t line, float y, const highlight::LineRuns& runs, const ImRect& clip, ViewTrace* trace) {
  const LineIndex& lines = doc.editor.model.lines();
  const std::size_t start = lines.start(line);
  const std::size_t end = lines.content_end(doc.text, line);
  // The line's bytes, contiguous while this frame draws, from the "\n"
  // before it so that only the text's own start is a byte 0 to the
  // metrics; offsets below are the text's less `base`.
  const std::size_t base = start > 0 ? start - 1 : 0;
  const std::string_view bytes = doc.text.view(base, end);
  const highlight::SpanStyle plain{highlight::highlighter().default_foreground, {}, 0};
  const highlight::StyledRun whole{0, end - start, plain};
  const std::span<const highlight::StyledRun> list =
      runs ? std::span<const highlight::StyledRun>(*runs) : std::span<const highlight::StyledRun>(&whole, 1);

  double x = lay.left;
  std::size_t b = 0;
  for (const highlight::StyledRun& run : list) {
    const std::size_t run_from = start - base + run.start;
    const std::size_t run_to = std::min(start - base + run.end, end - base);
    if (trace && run_from < run_to) trace->runs.push_back({base + run_from, base + run_to, run.style});
    if (run_from >= run_to || x > clip.Max.x) continue;
    // Characters wholly left of the view are passed over, not drawn; so is
    // a byte order mark at the start (kept in the text, never shown).
    b = base + run_from == 0 && doc.text.starts_with("\xEF\xBB\xBF") ? 3 : run_from;
    while (b < run_to) {
      const std::size_t next = next_char(bytes, b);
      const float adv = metrics.advance(bytes, b, next);
      if (x + adv >= clip.Min.x) break;
      x += adv;
      b = next;
    }
    const std::size_t vis_from = b;
    const float x_from = static_cast<float>(x);
    while (b < run_to && x <= clip.Max.x) {
      const std::size_t next = next_char(bytes, b);
      x += metrics.advance(bytes, b, next);
      b = next;
    }
    if (vis_from < b) {
      ImFont* font = (run.style.font & highlight::FONT_ITALIC) ? fonts.mono_italic : fonts.mono;
      const ImU32 col = colour(run.style.foreground);
      draw_text(dl, font, metrics, bytes, vis_from, b, ImVec2(x_from, y), col);
      if (run.style.font & highlight::FONT_UNDERLINE) {
        const float uy = std::floor(y + lay.row) - 0.5f;
        dl->AddLine(ImVec2(x_from, uy), ImVec2(static_cast<float>(x), uy), col, pixels(1.0f));
      }
    }
    // The rest of the run lies right of the view; only its width matters no more.
    b = run_to;
  }
}

void draw_gutter(ImDrawList* dl, const Layout& lay, const ImRect& clip, std::size_t first, std::size_t last,
                 const Fonts& fonts, ViewTrace* trace) {
  const float x0 = lay.origin.x;
  dl->AddRectFilled(ImVec2(x0, clip.Min.y), ImVec2(x0 + gutter_width(), clip.Max.y), GUTTER_FILL);
  const float number_size = font_pixels(LINE_NUMBER_SIZE);
  ImFontBaked* baked = fonts.mono->GetFontBaked(number_size);
  const float digit = baked->GetCharAdvance('0');
  char buf[24];
  for (std::size_t line = first; line < last; ++line) {
    const float y = lay.line_top(line);
    if (y > clip.Max.y || y + lay.row < clip.Min.y) continue;
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, line + 1);
    const float w = digit * static_cast<float>(end - buf);
    dl->AddText(fonts.mono, number_size, ImVec2(x0 + number_right() - w, y), NUMBER_COLOUR, buf, end);
    if (trace) ++trace->numbers_drawn;
  }
}

}  // namespace

void code_view(DesktopApp& app, const Fonts& fonts) {
  if (app.documents.empty()) return;
  if (app.active >= app.documents.size()) app.active = app.documents.size() - 1;
  Document& doc = app.documents[app.active];
  EditorState& st = doc.editor;
  EditModel& m = st.model;
  ImGuiContext& g = *GImGui;

  const bool rebuilt = attach(doc);

  ImGuiWindow* parent = ImGui::GetCurrentWindow();
  const ImGuiID id = parent->GetID("##code_field");
  const ViewMemory mem = view_memory(parent);
  ImGuiWindow* last_child = mem.child();

  ImGui::PushFont(fonts.mono, CODE_TEXT_SIZE);
  TextMetrics metrics(g.FontBaked);
  const float row = ImGui::GetTextLineHeight();

  // Focus: the field has the keyboard unless another text field is active
  // or the user clicked somewhere else; showing another document gives it back.
  if (g.IO.MouseClicked[0] && (last_child == nullptr || g.HoveredWindow != last_child)) mem.set_clicked_away(true);
  // After the click test: a click on a tab or in the explorer that shows
  // another document leaves the keyboard with it.
  if (mem.shown_changed(doc.id)) {
    mem.set_shown(doc.id);
    mem.set_clicked_away(false);
  }
  auto has_keyboard = [&] {
    const bool other_field = g.ActiveId != 0 && g.ActiveId != id && g.InputTextState.ID == g.ActiveId;
    return !mem.clicked_away() && !other_field;
  };
  const bool keyboard = has_keyboard();

  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const ImVec2 view = last_child ? last_child->InnerRect.GetSize() : avail;
  const std::size_t page_rows = std::max<std::size_t>(1, static_cast<std::size_t>(view.y / row));
  Follow follow;
  if (keyboard) follow = handle_keys(doc, id, page_rows);

  take_changes(doc, rebuilt);

  const LineIndex& lines = m.lines();
  const std::size_t caret_line = lines.line_of(m.caret());
  const auto caret_x =
      static_cast<float>(gutter_width() + margin_x() + metrics.width(doc.text, lines.start(caret_line), m.caret()));
  // Characters wider than a space (from the fallback font) may reach past
  // the widest line's estimate; the caret's line always fits.
  float width = std::max(
      gutter_width() + margin_x() + metrics.columns_width(st.widest_columns), caret_x) + caret_room();
  const float rows_height = 2 * margin_y() + static_cast<float>(std::max(lines.count(), MIN_ROWS)) * row;

  // Follow the caret before the area begins, so this frame already shows it.
  ImVec2 scroll = last_child ? last_child->Scroll : ImVec2(0, 0);
  if (follow.caret_moved) {
    scroll.y += follow.page_scroll * row;
    const float top = margin_y() + static_cast<float>(caret_line) * row;
    if (top < scroll.y) scroll.y = top - margin_y();
    if (top + row > scroll.y + view.y) scroll.y = top + row + margin_y() - view.y;
    scroll.y = std::clamp(scroll.y, 0.0f, std::max(0.0f, rows_height - view.y));
    // Sideways the view jumps a quarter of its width past the caret, as the
    // toolkit's own fields do: typing on at the right edge then moves it once
    // every few dozen characters, not at every one (each move redraws all).
    const float x = caret_x;
    const float jump = std::floor(view.x / 4);
    if (x - margin_x() < scroll.x + gutter_width()) scroll.x = std::max(0.0f, x - gutter_width() - margin_x() - jump);
    if (x + caret_room() > scroll.x + view.x) scroll.x = x + caret_room() - view.x + jump;
    ImGui::SetNextWindowScroll(scroll);
  }
  // The room the view scrolled into stays while it is scrolled there.
  width = std::max(width, scroll.x + view.x);
  const ImVec2 content(width, rows_height);

  ImGui::SetNextWindowContentSize(content);
  ImGui::BeginChild("##code", avail, ImGuiChildFlags_None,
                    ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoNavInputs);
  ImGuiWindow* child = ImGui::GetCurrentWindow();
  mem.set_child(child);
  // ImGui keeps what its float origin lost to a large scroll.
  const Layout lay{child->DC.CursorPos, row,
                   static_cast<double>(child->DC.CursorStartPos.x) + child->DC.CursorStartPosLossyness.x +
                       gutter_width() + margin_x()};
  ImGui::ItemAdd(ImRect(lay.origin, ImVec2(lay.origin.x + content.x, lay.origin.y + content.y)), id);

  handle_mouse(doc, id, child, lay, metrics, mem);

  const ImRect clip = child->InnerClipRect;
  const float rel_top = (clip.Min.y - lay.origin.y - margin_y()) / row;
  const float rel_bottom = (clip.Max.y - lay.origin.y - margin_y()) / row;
  const std::size_t first = std::min(lines.count(), static_cast<std::size_t>(std::max(0.0f, rel_top)));
  const std::size_t last = std::min(lines.count(), static_cast<std::size_t>(std::max(0.0f, std::ceil(rel_bottom))));

  ViewTrace* const trace = traced;
  if (trace) *trace = {{}, first, last, 0, child->Scroll.x};

  ImDrawList* dl = child->DrawList;
  const TextLines source(doc.text, lines);
  // Colours are needed only as far as each line shows: a long line is then
  // tokenized no further than the view's right edge (and a character more).
  std::vector<std::size_t>& drawn = st.drawn;
  drawn.resize(last - first);
  for (std::size_t line = first; line < last; ++line) {
    const std::size_t start = lines.start(line), end = lines.content_end(doc.text, line);
    const std::size_t edge = metrics.byte_at_x(doc.text, start, end, clip.Max.x - lay.left);
    drawn[line - first] = std::min(end, next_char(doc.text, next_char(doc.text, edge))) - start;
  }
  // A view far past the colours worked out (a jump to the end right after
  // a whole-text undo) would cost a freeze to colour here: it is worked
  // towards for a bounded time, and its text shown only once exact, the
  // rest of the work done between frames.
  if (!colours_near(st, first)) advance_colours(doc, first, FRAME_AHEAD_MS, FRAME_AHEAD_LINES);
  st.view_awaits = colours_near(st, first) ? EditorState::NONE : first;
  if (m.has_selection())
    for (std::size_t line = first; line < last; ++line) draw_selection(dl, doc, lay, metrics, line, lay.line_top(line));
  if (st.view_awaits == EditorState::NONE) {
    const std::vector<highlight::LineRuns>& runs = st.colours.runs(source, first, last, drawn);
    for (std::size_t line = first; line < last; ++line)
      draw_line(dl, doc, fonts, lay, metrics, line, lay.line_top(line), runs[line - first], clip, trace);
  }
  // Asked again: a click in the field this frame gave it the keyboard.
  if (has_keyboard()) {
    // Measured again: a click may have moved the caret since.
    const std::size_t line_now = lines.line_of(m.caret());
    const float x = lay.x_at(metrics.width(doc.text, lines.start(line_now), m.caret()));
    const float y = lay.line_top(line_now);
    dl->AddLine(ImVec2(x + 0.5f, y), ImVec2(x + 0.5f, y + row), ImGui::GetColorU32(ImGuiCol_InputTextCursor), pixels(1.0f));
    // Text input wanted: ImGui then hands typed characters and other keys
    // over in separate frames, in the order they came, and an input method
    // places its window at the caret.
    ImGuiPlatformImeData& ime = g.PlatformImeData;
    ime.WantVisible = ime.WantTextInput = true;
    ime.InputPos = ImVec2(x - 1.0f, y);
    ime.InputLineHeight = row;
    ime.ViewportId = child->Viewport->ID;
  }
  // After the text, beside it: the gutter never covers a character.
  draw_gutter(dl, lay, clip, first, last, fonts, trace);

  ImGui::EndChild();
  ImGui::PopFont();

  const LineColumn at = m.line_column(doc.text);
  app.cursor_line = at.line;
  app.cursor_column = at.column;
}

bool code_view_pulling(const char* area) {
  ImGuiWindow* parent = ImGui::FindWindowByName(area);
  return parent && parent->Active && view_memory(parent).pulling();
}

void trace_code_view(ViewTrace* trace) { traced = trace; }

void prepare_code_view(Document& doc, std::size_t rows) {
  take_changes(doc, attach(doc));
  EditorState& st = doc.editor;
  const LineIndex& lines = st.model.lines();
  const std::size_t count = std::min(rows, lines.count());
  st.drawn.assign(count, 0);
  for (std::size_t l = 0; l < count; ++l) {
    const std::size_t end = l + 1 < lines.count() ? lines.start(l + 1) : doc.text.size();
    st.drawn[l] = std::min(end - lines.start(l), FIRST_FRAME_LINE_BYTES);
  }
  st.colours.runs(TextLines(doc.text, lines), 0, count, st.drawn);
}

bool colours_ahead_pending(const DesktopApp& app) {
  if (app.active >= app.documents.size()) return false;
  const EditorState& st = app.documents[app.active].editor;
  return !st.ahead_stopped && st.coloured_ahead < st.model.lines().count();
}

bool colour_ahead(DesktopApp& app, double budget_ms) {
  if (app.active >= app.documents.size()) return false;
  Document& doc = app.documents[app.active];
  take_changes(doc, attach(doc));
  return advance_colours(doc, doc.editor.model.lines().count(), budget_ms);
}

bool colours_awaited(const DesktopApp& app) {
  return app.active < app.documents.size() && app.documents[app.active].editor.view_awaits != EditorState::NONE;
}

bool colours_over_budget(const DesktopApp& app) {
  return app.active < app.documents.size() && app.documents[app.active].editor.colours.pending();
}

void allow_more_colour_work(DesktopApp& app) {
  if (app.active < app.documents.size()) app.documents[app.active].editor.colours.allow_more_work();
}

bool colours_reached_view(const DesktopApp& app) {
  if (!colours_awaited(app)) return false;
  const EditorState& st = app.documents[app.active].editor;
  return colours_near(st, st.view_awaits);
}

}  // namespace gui

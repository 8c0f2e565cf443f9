/*
 * Turns one key press or one paste into changes of the App state. An open find bar or quick-open
 * list gets the input first; otherwise Ctrl combinations are tried as shortcuts, and a key that is
 * not one goes to the pane with the focus. Both entry points clear the quit and save guards before
 * anything else, so a guard armed by one key counts for the very next input alone. Edits go
 * through the buffer, whose refusal is shown in `status`.
 */
#include "app/handle_key.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "files/quick_open.hpp"
#include "text/utf8.hpp"

namespace app {
namespace {

// Computed anew at each call and kept nowhere, so `selected` means something only against the
// results of the query as it stands. Without a workspace the list is empty.
std::vector<std::filesystem::path> quick_open_results(const App& app, const std::string& query) {
  if (!app.tree) return {};
  return files::quick_open_matches(*app.tree, query);
}

void open_quick_open(App& app) { app.popup.state = Popup::QuickOpen{}; }

// Returns false when the key is not a shortcut, so it falls through to the pane.
bool handle_shortcut(App& app, const KeyPress& k, bool was_armed, bool save_was_armed) {
  switch (k.code.key) {
    case Key::PageDown:
      app.next_tab();
      return true;
    case Key::PageUp:
      app.previous_tab();
      return true;
    case Key::Character:
      break;
    default:
      // Ctrl+Home and Ctrl+End leave here, and handle_editor then reads the Ctrl flag itself.
      return false;
  }
  // Matched on the exact lower-case letter: Ctrl with 'B' is not Ctrl+B.
  switch (k.code.ch) {
    case U'b':
      app.toggle_explorer();
      return true;
    case U'e':
      app.toggle_focus();
      return true;
    case U'f':
      app.popup.state = Popup::Find{};
      return true;
    case U'n':
      app.next_tab();
      return true;
    case U'p':
      open_quick_open(app);
      return true;
    case U'q':
      // `app.quit_armed` is already cleared by now, so the value from before this key has to be
      // passed in; the same goes for the save guard below.
      app.request_quit(was_armed);
      return true;
    case U's':
      app.save_active(save_was_armed);
      return true;
    case U'w':
      app.close_active();
      return true;
    case U'y':
      if (auto* b = app.active_buffer(); b && b->redo()) app.status = MSG_REDO;
      return true;
    case U'z':
      if (auto* b = app.active_buffer()) {
        // Redo by Ctrl+Shift+Z needs the letter to arrive as a lower-case z with the shift flag
        // set. When there is nothing to undo or redo, the old status stays.
        if (k.mods.shift) {
          if (b->redo()) app.status = MSG_REDO;
        } else if (b->undo()) {
          app.status = MSG_UNDO;
        }
      }
      return true;
    default:
      return false;
  }
}

// An edit the buffer refused for want of memory left it as it was; say so.
void refuse_unless(App& app, bool edited) {
  if (!edited) app.status = MSG_OUT_OF_MEMORY;
}

void handle_editor(App& app, const KeyPress& k) {
  buffer::Buffer* b = app.active_buffer();
  if (!b) {
    // With no tab there is nothing to type into, so a plain p, without Ctrl, opens the file list.
    if (k.code.key == Key::Character && k.code.ch == U'p')
      open_quick_open(app);
    else if (k.code.key == Key::Escape)
      app.focus = Focus::Explorer;
    return;
  }
  // Signed, so that `-page` below is a step upwards. A height of 0 counts as 1, which keeps the
  // page keys moving.
  const auto page = static_cast<std::ptrdiff_t>(app.page_height == 0 ? 1 : app.page_height);
  switch (k.code.key) {
    case Key::Backspace:
      refuse_unless(app, b->backspace());
      break;
    case Key::Enter:
      refuse_unless(app, b->insert_newline());
      break;
    case Key::Left:
      b->move_cursor(0, -1);
      break;
    case Key::Right:
      b->move_cursor(0, 1);
      break;
    case Key::Up:
      b->move_cursor(-1, 0);
      break;
    case Key::Down:
      b->move_cursor(1, 0);
      break;
    // Home and End place the cursor directly, leaving a typing run open.
    case Key::Home:
      if (k.mods.ctrl) {
        b->cursor_row = 0;
        b->cursor_col = 0;
      } else {
        // Columns count characters, not bytes, so the indent is measured the same way. With an
        // indent of 4, Home at column 9 goes to 4, a second Home to 0 and a third back to 4.
        const std::size_t indent = text::char_count(b->indent_of(b->cursor_row));
        b->cursor_col = b->cursor_col == indent ? 0 : indent;
      }
      break;
    case Key::End:
      if (k.mods.ctrl)
        b->move_to_document_end();
      else
        b->cursor_col = b->line_len(b->cursor_row);
      break;
    case Key::PageUp:
      b->move_cursor(-page, 0);
      break;
    case Key::PageDown:
      b->move_cursor(page, 0);
      break;
    case Key::Tab:
      refuse_unless(app, b->insert_text(buffer::INDENT_UNIT));
      break;
    case Key::Delete:
      refuse_unless(app, b->delete_forward());
      break;
    case Key::Character:
      refuse_unless(app, b->insert_char(k.code.ch));
      break;
    case Key::Escape:
      app.focus = Focus::Explorer;
      break;
    default:
      break;
  }
}

void handle_explorer(App& app, const KeyPress& k) {
  switch (k.code.key) {
    case Key::Tab:
    case Key::Escape:
      app.focus = Focus::Editor;
      return;
    default:
      break;
  }
  // Checked after Tab and Escape, so that the focus can leave the explorer even without a
  // workspace.
  if (!app.tree) return;
  files::FileTree& tree = *app.tree;
  switch (k.code.key) {
    case Key::Enter:
    case Key::Right:
      if (auto entry = tree.selected_entry()) {
        if (entry->is_folder) {
          tree.toggle_selected();
        } else {
          // Moves the focus to the editor when the file opens; a refused file leaves it in the
          // explorer.
          app.open_file(entry->path);
        }
      }
      break;
    case Key::Left:
      tree.toggle_selected();
      break;
    case Key::Up:
      tree.move_selection(-1);
      break;
    case Key::Down:
      tree.move_selection(1);
      break;
    case Key::Character:
      if (k.code.ch == U'k') tree.move_selection(-1);
      if (k.code.ch == U'j') tree.move_selection(1);
      break;
    default:
      break;
  }
}

void handle_find_bar(App& app, const KeyPress& k) {
  // Requires an open find bar. The reference points into the popup's state, so it must not be used
  // once Escape has replaced that state.
  std::string& query = app.popup.as_find()->query;
  switch (k.code.key) {
    // While the query is typed or shortened, the match under the cursor
    // still counts, so a growing query keeps the first match it has.
    case Key::Character:
      text::append_utf8(query, k.code.ch);
      app.find(Direction::Forward, CursorMatch::Counts);
      break;
    case Key::Backspace:
      text::pop_last_char(query);
      if (!query.empty()) app.find(Direction::Forward, CursorMatch::Counts);
      break;
    case Key::Enter:
      // Skips a match at the cursor itself: with matches at columns 2 and 8 of a row and the
      // cursor on 2, Enter goes to 8. The bar stays open for the next press.
      app.find(k.mods.shift ? Direction::Backward : Direction::Forward);
      break;
    case Key::Escape:
      app.popup.state = Popup::None{};
      break;
    default:
      break;
  }
}

// Keeps `selected` inside the results of the query as it now stands.
void clamp_quick_open(const App& app, Popup::QuickOpen& qo) {
  const std::size_t count = quick_open_results(app, qo.query).size();
  if (count == 0)
    qo.selected = 0;
  else if (qo.selected >= count)
    qo.selected = count - 1;
}

void handle_quick_open(App& app, const KeyPress& k) {
  auto* qo = app.popup.as_quick_open();
  switch (k.code.key) {
    case Key::Character:
      text::append_utf8(qo->query, k.code.ch);
      break;
    case Key::Backspace:
      text::pop_last_char(qo->query);
      qo->selected = 0;
      break;
    case Key::Up:
      if (qo->selected > 0) --qo->selected;
      break;
    case Key::Down:
      // May step one past the end; the clamp after the switch brings it back. With 3 results, 2
      // becomes 3 and then 2 again.
      ++qo->selected;
      break;
    case Key::Enter: {
      // Results and index are taken out before the popup is closed, because closing destroys the
      // state `qo` points to. For the same reason Enter and Escape return instead of reaching the
      // clamp below.
      const auto results = quick_open_results(app, qo->query);
      const std::size_t selected = qo->selected;
      app.popup.state = Popup::None{};  // closes even when nothing is opened
      if (selected < results.size()) app.open_file(results[selected]);
      return;
    }
    case Key::Escape:
      app.popup.state = Popup::None{};
      return;
    default:
      break;
  }
  clamp_quick_open(app, *qo);
}

// A paste into a one-line field takes the text up to its first line break.
std::string first_line(std::string_view t) {
  // "ab\r\ncd" gives "ab", and a text that starts with a line break gives an empty string. The cut
  // falls at an ASCII byte, so it splits no multi-byte character.
  return text::to_valid_utf8(t.substr(0, std::min(t.find_first_of("\r\n"), t.size())));
}

}  // namespace

void handle_key(App& app, const KeyPress& key) {
  // Read before the clearing, since the commands may set the flags again for the next key. With a
  // modified tab, the first Ctrl+Q arms the guard and a second one right after it quits; another
  // key in between disarms it.
  const bool was_armed = app.quit_armed;
  const bool save_was_armed = app.save_armed;
  app.quit_armed = false;
  app.save_armed = false;

  // An open popup takes the key even with Ctrl held, so the shortcuts wait until it is closed.
  if (app.popup.as_find()) return handle_find_bar(app, key);
  if (app.popup.as_quick_open()) return handle_quick_open(app, key);

  if (key.mods.ctrl && handle_shortcut(app, key, was_armed, save_was_armed)) return;

  if (app.focus == Focus::Editor)
    handle_editor(app, key);
  else
    handle_explorer(app, key);
}

void handle_paste(App& app, std::string_view pasted) {
  app.quit_armed = false;
  app.save_armed = false;
  if (auto* bar = app.popup.as_find()) {
    const std::string line = first_line(pasted);
    // Nothing to add, so neither the query nor the cursor moves.
    if (line.empty()) return;
    bar->query += line;
    app.find(Direction::Forward, CursorMatch::Counts);
    return;
  }
  if (auto* qo = app.popup.as_quick_open()) {
    qo->query += first_line(pasted);
    clamp_quick_open(app, *qo);
    return;
  }
  // With the explorer focused and no popup open, the paste is dropped.
  if (app.focus != Focus::Editor) return;
  if (buffer::Buffer* b = app.active_buffer()) refuse_unless(app, b->paste(pasted));
}

}  // namespace app

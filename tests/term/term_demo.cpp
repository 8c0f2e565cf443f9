// A small full-screen program for the tmux test: draws a framed box, shows
// the last key pressed, and leaves on q.
#include <cstdio>
#include <string>

#include "term/layout.hpp"
#include "term/terminal.hpp"
#include "term/widgets.hpp"

namespace {

// Gives a Char key as text, with "Ctrl+" in front when that modifier is held; any other key shows
// as the number of its enum value. No other modifier is shown.
std::string describe(const term::KeyEvent& k) {
  if (k.code.name == term::KeyName::Char) {
    std::string s = has(k.mods, term::Modifiers::Ctrl) ? "Ctrl+" : "";
    // A code point of 0x80 or more would be cut down by the cast to one byte, so it becomes '?'.
    s += static_cast<char>(k.code.ch < 0x80 ? k.code.ch : '?');
    return s;
  }
  return "named " + std::to_string(static_cast<int>(k.code.name));
}

}  // namespace

int main() {
  auto terminal = term::Terminal::enter();
  if (!terminal) {
    std::fprintf(stderr, "Error: %s\n", terminal.error().c_str());
    return 1;
  }
  std::string last = "nenhuma";
  for (;;) {
    auto drawn = terminal->draw([&](term::Frame& f) {
      const auto [top, body] = term::split_rows(f.area(), {term::Length(1), term::Min(1)});
      term::fill(f.grid(), top, term::Style{}.with_bg(term::Color::rgb(35, 40, 50)));
      term::draw_text_line(f.grid(), top, " tessary demo ", term::Style{}.with_bold());
      // Three rows with borders on all sides leave one inner row for the text.
      const term::Rect box{2, body.y + 1, 30, 3};
      const term::Rect inside = term::draw_block(f.grid(), box, {term::Borders::All, {}, " tecla ", {}});
      term::draw_text_line(f.grid(), inside, "key: " + last, {});
      // "key: " takes 5 columns and `last` is plain ASCII, so its byte count equals its width:
      // "nenhuma" puts the cursor at inside.x + 12.
      f.set_cursor({inside.x + 5 + static_cast<int>(last.size()), inside.y});
    });
    if (!drawn) return 1;
    auto event = terminal->read_event();
    if (!event) return 1;
    if (const auto* k = std::get_if<term::KeyEvent>(&*event); k && k->kind == term::KeyKind::Press) {
      if (k->code == term::Key::character('q')) break;
      last = describe(*k);
    } else if (std::holds_alternative<term::Resize>(*event)) {
      if (!terminal->clear()) return 1;
    }
  }
  return terminal->leave() ? 0 : 1;
}

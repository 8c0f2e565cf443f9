#include "ui/run_loop.hpp"

#include <new>
#include <variant>

#include "app/handle_key.hpp"
#include "ui/draw.hpp"

namespace ui {

namespace {

app::KeyPress to_key_press(const term::KeyEvent& event) {
  using term::KeyName;
  app::KeyCode code;
  // Only Char and F carry a value, the character or the key's number. A name without a case would
  // leave `code` as constructed, so a new KeyName needs a line here.
  switch (event.code.name) {
    case KeyName::Char: code = app::KeyCode::character(event.code.ch); break;
    case KeyName::Enter: code = app::Key::Enter; break;
    case KeyName::Tab: code = app::Key::Tab; break;
    case KeyName::BackTab: code = app::Key::BackTab; break;
    case KeyName::Backspace: code = app::Key::Backspace; break;
    case KeyName::Escape: code = app::Key::Escape; break;
    case KeyName::Left: code = app::Key::Left; break;
    case KeyName::Right: code = app::Key::Right; break;
    case KeyName::Up: code = app::Key::Up; break;
    case KeyName::Down: code = app::Key::Down; break;
    case KeyName::Home: code = app::Key::Home; break;
    case KeyName::End: code = app::Key::End; break;
    case KeyName::PageUp: code = app::Key::PageUp; break;
    case KeyName::PageDown: code = app::Key::PageDown; break;
    case KeyName::Insert: code = app::Key::Insert; break;
    case KeyName::Delete: code = app::Key::Delete; break;
    case KeyName::F: code = app::KeyCode::function(event.code.number); break;
  }
  app::Modifiers mods;
  mods.ctrl = term::has(event.mods, term::Modifiers::Ctrl);
  mods.shift = term::has(event.mods, term::Modifiers::Shift);
  mods.alt = term::has(event.mods, term::Modifiers::Alt);
  return {code, mods};
}

}  // namespace

term::Result<void> apply_event(term::Terminal& terminal, app::App& app, const term::Event& event) {
  try {
    if (const auto* key = std::get_if<term::KeyEvent>(&event)) {
      // Releases and repeats would count twice for the quit guard.
      if (key->kind == term::KeyKind::Press) app::handle_key(app, to_key_press(*key));
    } else if (const auto* paste = std::get_if<term::Paste>(&event)) {
      app::handle_paste(app, paste->text);
    }
  } catch (const std::bad_alloc&) {
    // The buffers refuse edits they cannot afford themselves; this catches
    // the rest (a file too big to read in the memory left, a huge query),
    // whose commands build their results before changing the state.
    app.status = app::MSG_MEMORY_SHORT;
  }
  if (std::holds_alternative<term::Resize>(event)) return terminal.clear();
  return {};
}

term::Result<void> run_loop(term::Terminal& terminal, app::App& app, HighlightCache& cache, const EventSource& next) {
  const auto paint = [&](term::Frame& frame) { draw(frame, app, cache); };
  while (!app.should_quit) {
    try {
      if (auto drawn = terminal.draw(paint, term::Painting::EveryCell); !drawn) return drawn;
    } catch (const std::bad_alloc&) {
      // A frame that could not be drawn whole: the next one repaints every
      // cell, after the next event, which may well free the memory.
      app.status = app::MSG_MEMORY_SHORT;
      if (auto cleared = terminal.clear(); !cleared) return cleared;
    }
    // While a line's colours wait for more work, the next frame does it
    // unless input is waiting; once none waits, the wait blocks again.
    const bool pending = cache.pending();
    bool applied_any = false;
    for (bool wait = !pending; !app.should_quit; wait = false) {
      auto event = next(wait);
      if (!event) return std::unexpected(event.error());
      if (!*event) break;
      applied_any = true;
      if (auto applied = apply_event(terminal, app, **event); !applied) return applied;
    }
    if (pending && !applied_any) cache.allow_more_work();
  }
  return {};
}

}  // namespace ui

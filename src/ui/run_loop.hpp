#pragma once
// The terminal program's main loop: a frame, then the events. Events already
// waiting are all applied, one by one and in order, before the next frame,
// so a burst of typing or a paste costs one frame instead of one per key.
#include <functional>
#include <optional>

#include "app/app.hpp"
#include "term/terminal.hpp"
#include "ui/highlight_cache.hpp"

namespace ui {

// The next event: waiting for one when `wait`, else nullopt when none is there.
using EventSource = std::function<term::Result<std::optional<term::Event>>(bool wait)>;

// Applies one event to the app; a resize clears the screen for the next frame.
term::Result<void> apply_event(term::Terminal& terminal, app::App& app, const term::Event& event);

// Runs until the app quits or an event or a frame fails.
term::Result<void> run_loop(term::Terminal& terminal, app::App& app, HighlightCache& cache, const EventSource& next);

}  // namespace ui

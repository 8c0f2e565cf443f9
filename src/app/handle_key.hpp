#pragma once
// The single entry through which a key press changes the terminal program.
#include <string_view>

#include "app/app.hpp"
#include "app/key.hpp"

namespace app {

// Overlay first, then (with Ctrl) the shortcuts, then the focused pane.
// Every key press disarms the quit guard before anything else.
void handle_key(App& app, const KeyPress& key);

// A bracketed paste: inserted exactly into the editor as one undo step, or
// its first line typed into the find bar or quick open. Like a key, it
// disarms the quit guard.
void handle_paste(App& app, std::string_view text);

}  // namespace app

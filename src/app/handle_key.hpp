#pragma once
// The single entry through which a key press changes the terminal program.
#include "app/app.hpp"
#include "app/key.hpp"

namespace app {

// Overlay first, then (with Ctrl) the shortcuts, then the focused pane.
// Every key press disarms the quit guard before anything else.
void handle_key(App& app, const KeyPress& key);

}  // namespace app

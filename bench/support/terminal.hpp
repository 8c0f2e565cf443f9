#pragma once
// The terminal program's benchmarks: a terminal of 120 x 40 cells that
// writes nowhere, and key presses as the dispatcher takes them.
#include <string_view>
#include <utility>

#include "app/handle_key.hpp"
#include "term/terminal.hpp"

namespace bench_support {

inline term::Terminal make_terminal() {
  term::Backend backend{[](std::string_view) -> term::Result<void> { return {}; },
                        []() -> term::Result<term::Size> { return term::Size{120, 40}; }};
  return std::move(*term::Terminal::with_backend(std::move(backend)));
}

inline app::KeyPress key(app::Key k, bool ctrl = false) {
  app::KeyPress p{app::KeyCode(k), {}};
  p.mods.ctrl = ctrl;
  return p;
}

}  // namespace bench_support

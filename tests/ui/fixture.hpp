#pragma once
// Screen tests: an App over a temporary folder, drawn into a cell grid.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "../support/temp_dir.hpp"
#include "app/app.hpp"
#include "term/grid.hpp"
#include "term/terminal.hpp"
#include "ui/draw.hpp"

namespace ui_test {
namespace fs = std::filesystem;

// The folder's own name is "proj" unless given, so explorer titles are predictable.
class TempDir : public test_support::TempDir {
 public:
  explicit TempDir(std::string_view name = "proj") : test_support::TempDir(name) {}
};

// One drawn frame.
struct Screen {
  term::CellGrid grid;
  std::optional<term::Position> cursor;

  std::string row(int y) const { return grid.row_text(y); }
  std::string text(int x, int y, int width) const { return grid.row_text(y, x, width); }
  term::Style style(int x, int y) const { return grid.style(x, y); }
};

inline Screen draw(app::App& app, int width = 80, int height = 24) {
  ui::HighlightCache cache;
  Screen s{term::CellGrid(width, height), std::nullopt};
  term::Frame frame(s.grid);
  ui::draw(frame, app, cache);
  s.cursor = frame.cursor();
  return s;
}

using test_support::ChangeDir;

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace ui_test

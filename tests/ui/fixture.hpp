#pragma once
// Screen tests: an App over a temporary folder, drawn into a cell grid.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "term/grid.hpp"
#include "term/terminal.hpp"
#include "ui/draw.hpp"

namespace ui_test {
namespace fs = std::filesystem;

class TempDir {
 public:
  // The folder's own name is `name`, so explorer titles are predictable.
  explicit TempDir(std::string_view name = "proj") {
    std::string tmpl = (fs::temp_directory_path() / "tessary-ui-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    base_ = tmpl;
    path_ = base_ / name;
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path write(std::string_view rel, std::string_view content) const {
    const fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  fs::path base_;
  fs::path path_;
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

// Runs the rest of the scope with `dir` as the working folder.
class ChangeDir {
 public:
  explicit ChangeDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ChangeDir() { fs::current_path(old_); }
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  fs::path old_;
};

inline std::string spaces(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

}  // namespace ui_test

#pragma once
// Turning the difference between two cell grids into terminal output.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "term/grid.hpp"
#include "term/style.hpp"

namespace term {

// Synchronized output (DEC private mode 2026): terminals that know it show
// a frame only once it is complete; others ignore the marks.
inline constexpr std::string_view BEGIN_SYNC = "\x1b[?2026h";
inline constexpr std::string_view END_SYNC = "\x1b[?2026l";

// Cells [x, x + width) of a row that two grids are known to hold alike.
struct SameSpan {
  int x = 0;
  int width = 0;
};

// `per_row` spans for each row of a grid.
struct SameSpans {
  std::span<const SameSpan> spans;
  std::size_t per_row = 0;
};

// Remembers what the terminal's pen and cursor are between frames so that a
// small change costs a few bytes.
class Renderer {
 public:
  // Appends the bytes that turn a screen showing `front` into `back`:
  // cursor moves, SGR changes (24-bit colours as 38;2 / 48;2, White as
  // 97 / 107) and text, for the cells that differ, or for every cell when
  // `everything` is set. Both grids have the same size. Returns the number
  // of cells written. `same` names cells not to compare: `per_row` spans
  // for each row, apart and in any order (empty ones ignored); `changed`
  // receives the rows that differ.
  int encode_cells(const CellGrid& front, const CellGrid& back, bool everything, std::string& out,
                   SameSpans same = {}, std::vector<int>* changed = nullptr);

  // Appends a cursor move to `at` and shows the cursor, or hides it. A
  // position off the `width` x `height` screen goes to its nearest cell,
  // as the terminal would put it.
  void encode_cursor(std::optional<Position> at, std::string& out, int width, int height);

  // The terminal's state is unknown (after a clear, or at the start): the
  // next output states the pen and positions in full. `cursor_visible` is
  // what the terminal was last told.
  void forget(bool cursor_visible);

  bool cursor_visible() const { return cursor_visible_; }

 private:
  void move_to(int x, int y, std::string& out);
  void set_pen(Style s, std::string& out);
  void put_cell(const CellGrid& back, const Cell* row, int x, int y, std::string& out);
  // Cells written (as changed on screen) when row y of `back` is `front_row`
  // moved left by a few cells, and sent so; 0 when it is not.
  int shift_row_left(const CellGrid& back, const Cell* front_row, const Cell* row, int y, std::string& out);

  Style pen_;
  Cell pen_cell_;  // a cell drawn with pen_, for comparing cells to it quickly
  bool pen_known_ = false;
  // Where the terminal's cursor stands; x < 0 when unknown.
  int cur_x_ = -1;
  int cur_y_ = -1;
  bool cursor_visible_ = true;
};

}  // namespace term

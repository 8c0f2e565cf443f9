#pragma once
// The terminal handle: full-screen mode, double-buffered frames and events.
//
//   auto terminal = term::Terminal::enter();          // raw mode, alternate screen
//   if (!terminal) return fail(terminal.error());
//   while (!done) {
//     if (auto d = terminal->draw([&](term::Frame& f) { paint(f); }); !d) return fail(d.error());
//     auto event = terminal->read_event();             // blocks; no polling
//     ...                                              // on Resize: terminal->clear()
//   }
//   terminal->leave();                                 // or just drop the handle
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "term/event.hpp"
#include "term/grid.hpp"
#include "term/render.hpp"

namespace term {

// Errors carry the system's description of what failed.
template <class T>
using Result = std::expected<T, std::string>;

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Where a handle writes and how it learns the size. The real terminal's
// backend writes to standard output; tests and benchmarks pass their own.
struct Backend {
  std::function<Result<void>(std::string_view)> write;  // called once per frame
  std::function<Result<Size>()> size;
};

// What drew a segment of a row on a frame, for Frame::reuse.
struct SegmentKey {
  int x = 0;
  int width = 0;
  std::uint64_t key = 0;
  bool set = false;
  bool reused = false;  // this frame took the segment from the screen
};

// What a painter does with the back grid.
enum class Painting {
  // Draws onto a blank grid; cells it leaves alone stay blank.
  OntoBlank,
  // Writes every cell whole (as RowWriter does), except segments it reuses
  // and cells it first hands to Frame::start_blank, and calls reuse before
  // drawing anything into the reused segment. The back grid may then start
  // as a copy of the screen, so reused rows are neither copied nor compared,
  // and only rows that changed are copied back.
  EveryCell,
};

// One frame being drawn: the back grid, and the cursor for this frame.
class Frame {
 public:
  explicit Frame(CellGrid& grid) : grid_(grid) {}
  // `shown`: the last frame's grid and keys, when the screen still shows it.
  // `mirror`: the grid already holds what `shown` holds.
  Frame(CellGrid& grid, const CellGrid* shown, const std::vector<SegmentKey>* shown_keys,
        std::vector<SegmentKey>* keys, bool mirror = false)
      : grid_(grid), shown_(shown), shown_keys_(shown_keys), keys_(keys), mirror_(mirror) {}
  CellGrid& grid() { return grid_; }
  Rect area() const { return grid_.area(); }
  // Shows the cursor at `at` after this frame; without a call it is hidden.
  // A position off the screen is moved to the nearest cell on it, as the
  // terminal itself would.
  void set_cursor(Position at) { cursor_ = at; }
  std::optional<Position> cursor() const { return cursor_; }

  // For a painter whose rows are a function of a few inputs: `key` stands
  // for everything that decides cells [x, x + width) of row y. When the
  // last frame drew that segment under the same key and the screen still
  // shows it, its cells are copied from there and the result is true;
  // otherwise the caller draws the segment. Either way the key is recorded
  // for the next frame, so nothing may draw over the segment afterwards.
  // A row holds up to SEGMENTS_PER_ROW keyed segments, told apart by x.
  bool reuse(int y, int x, int width, std::uint64_t key);
  // The same for the segments [r.x, r.right()) of every row of r, drawn as
  // one piece: reused only if every row can be, else none is.
  bool reuse_rows(Rect r, std::uint64_t key);
  static constexpr std::size_t SEGMENTS_PER_ROW = 2;

  // Makes the cells blank if the grid did not start blank, for drawing that
  // patches cells (fill, paint, text without colours) under EveryCell.
  void start_blank(Rect r) {
    if (mirror_) grid_.blank(r);
  }

 private:
  CellGrid& grid_;
  // This frame's slot for a segment of row y at x; nullptr when the row has no room.
  SegmentKey* slot(int y, int x);
  // The last frame's key of that segment, if it can be copied from the screen.
  const SegmentKey* shown_slot(int y, int x) const;
  void take(int y, int x, int width);

  std::optional<Position> cursor_;
  const CellGrid* shown_ = nullptr;
  const std::vector<SegmentKey>* shown_keys_ = nullptr;
  std::vector<SegmentKey>* keys_ = nullptr;
  bool mirror_ = false;
};

class Terminal {
 public:
  // Takes over the controlling terminal: raw mode, the alternate screen,
  // the extra key reporting that tells Shift+Enter, Ctrl+Tab and
  // Ctrl+Shift+letters apart (kitty "disambiguate" and xterm
  // modifyOtherKeys), bracketed paste, and a cleared screen. Until leave()
  // or destruction, termination by SIGTERM, SIGHUP, SIGINT, SIGQUIT, a fatal
  // signal, an uncaught exception or exit() first gives the terminal back.
  static Result<Terminal> enter();

  // A handle over any backend, touching no terminal (tests, benchmarks).
  // read_event is not available on it.
  static Result<Terminal> with_backend(Backend backend);

  Terminal(Terminal&&) noexcept;
  Terminal& operator=(Terminal&&) noexcept;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  // Gives the terminal back if leave() was not called; errors are ignored.
  ~Terminal();

  // Undoes enter(): key reporting, bracketed paste, colours, synchronized
  // output, the alternate screen, the cursor (shown), raw mode. Safe to call twice.
  Result<void> leave();

  // The terminal's current size.
  Result<Size> size() const;

  // Clears the screen and forgets what it showed, so the next frame paints
  // every cell.
  Result<void> clear();

  // One frame: if the terminal's size changed, both grids take the new size
  // and the screen is cleared; `paint` draws into a blank back grid; the
  // cells that differ from the screen are written, then the cursor is
  // placed (shown) or hidden, all between synchronized-output marks and in
  // one write. A frame that changes nothing writes nothing.
  Result<void> draw(const std::function<void(Frame&)>& paint, Painting painting = Painting::OntoBlank);

  // Blocks until the next event, without a time-out (except the brief wait
  // that tells a lone Escape key from the start of a sequence). A change of
  // the terminal's size is a Resize event.
  Result<Event> read_event();
  // The next event if one is already waiting, without blocking; nullopt
  // when none is (a lone Escape still waiting for what follows included).
  Result<std::optional<Event>> poll_event();

  // What the screen shows: the last frame drawn.
  const CellGrid& screen() const { return front_; }

 private:
  Terminal() = default;
  Result<void> write(std::string_view bytes);
  // read_event (wait) and poll_event (no wait) in one loop.
  Result<std::optional<Event>> next_event(bool wait);

  Backend backend_;
  bool owns_tty_ = false;  // this handle entered the real terminal
  CellGrid front_;
  CellGrid back_;
  bool repaint_all_ = true;
  // Segment keys of the frame on the screen, and of the one being drawn.
  std::vector<SegmentKey> shown_keys_;
  std::vector<SegmentKey> keys_;
  std::vector<SameSpan> same_;
  std::vector<int> changed_;
  // The back grid holds what the screen shows (rows were copied back
  // instead of the grids swapped).
  bool back_mirrors_ = false;
  Renderer renderer_;
  std::string out_;
  struct Input;
  std::unique_ptr<Input> input_;
};

}  // namespace term

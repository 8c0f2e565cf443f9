#include "term/terminal.hpp"

#include <optional>
#include <utility>

#include "term/decoder.hpp"
#include "term/tty.hpp"

namespace term {
namespace {

// Alternate screen; kitty keyboard flags pushed with "disambiguate" (1);
// xterm modifyOtherKeys level 2; bracketed paste, so pasted text arrives as
// one Paste event instead of keys. A terminal ignores what it does not know.
constexpr std::string_view ENTER = "\x1b[?1049h\x1b[>1u\x1b[>4;2m\x1b[?2004h";
// Undoes ENTER and anything a frame cut short may have left: synchronized
// output, colours, the hidden cursor. Written from signal handlers too.
constexpr std::string_view RESTORE =
    "\x1b[?2004l\x1b[?2026l\x1b[<u\x1b[>4;0m\x1b[0m\x1b[?1049l\x1b[?25h";
// Erase in display uses the current background, so the pen is reset first.
constexpr std::string_view CLEAR = "\x1b[0m\x1b[2J";

}  // namespace

struct Terminal::Input {
  Decoder decoder;
  bool resized = false;
  // The size as of the last resize signal: frames need not ask the terminal
  // each time, since any change sends that signal (and a Resize event).
  std::optional<Size> size;
};

SegmentKey* Frame::slot(int y, int x) {
  if (!keys_ || y < 0 || y >= grid_.height()) return nullptr;
  SegmentKey* row = keys_->data() + static_cast<std::size_t>(y) * SEGMENTS_PER_ROW;
  for (std::size_t i = 0; i < SEGMENTS_PER_ROW; ++i)
    if (!row[i].set || row[i].x == x) return row + i;
  return nullptr;
}

const SegmentKey* Frame::shown_slot(int y, int x) const {
  if (!shown_ || !shown_keys_ || shown_->row_has_cluster(y)) return nullptr;
  const SegmentKey* row = shown_keys_->data() + static_cast<std::size_t>(y) * SEGMENTS_PER_ROW;
  for (std::size_t i = 0; i < SEGMENTS_PER_ROW; ++i)
    if (row[i].set && row[i].x == x) return row + i;
  return nullptr;
}

void Frame::take(int y, int x, int width) {
  if (!mirror_) RowWriter(grid_, y, x, x + width).copy(*shown_);
  slot(y, x)->reused = true;
}

bool Frame::reuse(int y, int x, int width, std::uint64_t key) {
  SegmentKey* mine = slot(y, x);
  if (!mine) return false;
  *mine = {x, width, key, true};
  const SegmentKey* last = shown_slot(y, x);
  if (!last || last->width != width || last->key != key) return false;
  take(y, x, width);
  return true;
}

bool Frame::reuse_rows(Rect r, std::uint64_t key) {
  r = r.intersection(grid_.area());
  bool all = !r.empty();
  for (int y = r.y; y < r.bottom(); ++y) {
    SegmentKey* mine = slot(y, r.x);
    if (!mine) return false;
    *mine = {r.x, r.width, key, true};
    const SegmentKey* last = shown_slot(y, r.x);
    all = all && last && last->width == r.width && last->key == key;
  }
  if (!all) return false;
  for (int y = r.y; y < r.bottom(); ++y) take(y, r.x, r.width);
  return true;
}

Result<Terminal> Terminal::with_backend(Backend backend) {
  Terminal t;
  t.backend_ = std::move(backend);
  auto size = t.backend_.size();
  if (!size) return std::unexpected(size.error());
  t.front_.resize(size->width, size->height);
  t.back_.resize(size->width, size->height);
  return t;
}

Result<Terminal> Terminal::enter() {
  if (auto e = tty::enter(ENTER, RESTORE); !e) return std::unexpected(e.error());
  auto t = with_backend({tty::write_all, tty::size});
  if (!t) {
    (void)tty::leave();
    return t;
  }
  t->owns_tty_ = true;
  t->input_ = std::make_unique<Input>();
  if (auto c = t->clear(); !c) return std::unexpected(c.error());  // the handle gives the terminal back
  return t;
}

Terminal::Terminal(Terminal&& o) noexcept
    : backend_(std::move(o.backend_)),
      owns_tty_(std::exchange(o.owns_tty_, false)),
      front_(std::move(o.front_)),
      back_(std::move(o.back_)),
      repaint_all_(o.repaint_all_),
      shown_keys_(std::move(o.shown_keys_)),
      keys_(std::move(o.keys_)),
      back_mirrors_(o.back_mirrors_),
      renderer_(o.renderer_),
      out_(std::move(o.out_)),
      input_(std::move(o.input_)) {}

Terminal& Terminal::operator=(Terminal&& o) noexcept {
  if (this != &o) {
    if (owns_tty_) (void)tty::leave();
    backend_ = std::move(o.backend_);
    owns_tty_ = std::exchange(o.owns_tty_, false);
    front_ = std::move(o.front_);
    back_ = std::move(o.back_);
    repaint_all_ = o.repaint_all_;
    shown_keys_ = std::move(o.shown_keys_);
    keys_ = std::move(o.keys_);
    back_mirrors_ = o.back_mirrors_;
    renderer_ = o.renderer_;
    out_ = std::move(o.out_);
    input_ = std::move(o.input_);
  }
  return *this;
}

Terminal::~Terminal() {
  if (owns_tty_) (void)tty::leave();
}

Result<void> Terminal::leave() {
  if (!owns_tty_) return {};
  owns_tty_ = false;
  renderer_.forget(true);
  return tty::leave();
}

Result<Size> Terminal::size() const { return backend_.size(); }

Result<void> Terminal::write(std::string_view bytes) { return backend_.write(bytes); }

Result<void> Terminal::clear() {
  renderer_.forget(renderer_.cursor_visible());
  front_.reset();
  back_mirrors_ = false;
  repaint_all_ = true;
  return write(CLEAR);
}

Result<void> Terminal::draw(const std::function<void(Frame&)>& paint, Painting painting) {
  const auto size = input_ && input_->size ? Result<Size>(*input_->size) : backend_.size();
  if (!size) return std::unexpected(size.error());
  if (input_) input_->size = *size;
  out_.clear();
  out_ += BEGIN_SYNC;
  const std::size_t start = out_.size();
  const bool every_cell = painting == Painting::EveryCell;
  if (size->width != front_.width() || size->height != front_.height()) {
    front_.resize(size->width, size->height);
    back_.resize(size->width, size->height);
    out_ += CLEAR;
    renderer_.forget(renderer_.cursor_visible());
    repaint_all_ = true;
    back_mirrors_ = false;
  }
  // A painter of every cell may start from the screen's copy; clusters are
  // left to the blank path, which does not keep their texts across frames.
  const bool mirror = every_cell && back_mirrors_ && !repaint_all_ && !back_.has_clusters();
  if (!mirror) back_.reset();
  const bool whole = repaint_all_;
  keys_.assign(static_cast<std::size_t>(back_.height()) * Frame::SEGMENTS_PER_ROW, SegmentKey{});
  Frame frame(back_, whole ? nullptr : &front_, whole ? nullptr : &shown_keys_, &keys_, mirror);
  paint(frame);
  same_.assign(keys_.size(), SameSpan{});
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].reused) same_[i] = {keys_[i].x, keys_[i].width};
  // Rows copy back only when no cell needs a cluster's text along.
  const bool copy_back = every_cell && !back_.has_clusters();
  changed_.clear();
  const int cells = renderer_.encode_cells(front_, back_, whole, out_, {same_, Frame::SEGMENTS_PER_ROW},
                                           copy_back ? &changed_ : nullptr);
  renderer_.encode_cursor(frame.cursor(), out_, back_.width(), back_.height());
  repaint_all_ = false;
  if (copy_back) {
    for (int y : changed_) front_.copy_row(back_, y);
    back_mirrors_ = true;
  } else {
    std::swap(front_, back_);
    back_mirrors_ = false;
  }
  std::swap(shown_keys_, keys_);
  if (out_.size() == start) return {};
  // A frame that changes one cell cannot be seen half-drawn: the marks would
  // only cost bytes on the most common frame, a typed character.
  if (cells <= 1 && !whole) out_.erase(0, start);
  else out_ += END_SYNC;
  return write(out_);
}

Result<Event> Terminal::read_event() {
  auto event = next_event(true);
  if (!event) return std::unexpected(event.error());
  return std::move(**event);
}

Result<std::optional<Event>> Terminal::poll_event() { return next_event(false); }

Result<std::optional<Event>> Terminal::next_event(bool wait) {
  if (!input_) return std::unexpected("terminal: this handle reads no input");
  Input& in = *input_;
  char buffer[4096];
  for (;;) {
    if (in.resized) {
      in.resized = false;
      const auto s = backend_.size();
      if (!s) return std::unexpected(s.error());
      in.size = *s;
      return Resize{s->width, s->height};
    }
    if (in.decoder.has_event()) return in.decoder.take_event();
    const int timeout = !wait ? 0 : in.decoder.waiting_for_escape() ? ESCAPE_TIMEOUT_MS : -1;
    const auto r = tty::read(buffer, sizeof buffer, timeout);
    if (!r) return std::unexpected(r.error());
    in.resized = in.resized || r->resized;
    if (r->resized) in.size.reset();  // a frame drawn before the event asks again
    if (r->bytes > 0) in.decoder.feed(std::string_view(buffer, r->bytes));
    else if (r->resized) continue;
    else if (!wait) return std::nullopt;
    else in.decoder.flush_escape();
  }
}

}  // namespace term

// Frame output costs on a 200 x 60 screen: an unchanged frame, one changed
// cell, and a full repaint of an editor-like screen.
#include <benchmark/benchmark.h>

#include <string>

#include "term/render.hpp"
#include "term/terminal.hpp"
#include "term/widgets.hpp"

namespace {

constexpr int W = 200, H = 60;

// Roughly what the editor draws: bars, an explorer, a gutter and
// highlighted code with a style change every few cells.
term::CellGrid editor_screen() {
  using term::Color;
  using term::Style;
  term::CellGrid g(W, H);
  const Color bg = Color::rgb(43, 48, 59), bar = Color::rgb(35, 40, 50);
  const Color palette[] = {Color::rgb(192, 197, 206), Color::rgb(180, 142, 173), Color::rgb(143, 161, 179),
                           Color::rgb(163, 190, 140), Color::rgb(208, 135, 112), Color::rgb(101, 115, 126)};
  term::fill(g, g.area(), Style{}.with_bg(bg));
  term::fill(g, {0, 0, W, 1}, Style{}.with_bg(bar));
  term::draw_text_line(g, {0, 0, W, 1}, " main.cpp ", Style{}.with_fg(Color::rgb(230, 235, 245)).with_bold());
  term::draw_block(g, {0, 1, 28, H - 2}, {term::Borders::Right, Style{}.with_fg(Color::rgb(50, 56, 70)), " SRC ", {}});
  for (int y = 2; y < H - 1; ++y) {
    term::draw_text_line(g, {0, y, 27, 1}, "  · file_" + std::to_string(y) + ".cpp", Style{}.with_fg(palette[0]));
    term::draw_text_line(g, {28, y, 5, 1}, std::to_string(y) + "  ", Style{}.with_fg(Color::rgb(110, 120, 140)));
    term::Line line;
    for (int i = 0; i < 30; ++i) line.push_back({i % 3 ? "word" : "(x) ", Style{}.with_fg(palette[(y + i) % 6])});
    term::draw_text_line(g, {33, y, W - 33, 1}, line);
  }
  term::fill(g, {0, H - 1, W, 1}, Style{}.with_bg(bar));
  term::draw_text_line(g, {0, H - 1, W, 1}, "src/main.cpp   —   Salvo: main.cpp", Style{}.with_fg(palette[0]));
  return g;
}

void BM_UnchangedFrame_Diff(benchmark::State& state) {
  const term::CellGrid front = editor_screen(), back = editor_screen();
  term::Renderer r;
  std::string out;
  for (auto _ : state) {
    out.clear();
    r.encode_cells(front, back, false, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_UnchangedFrame_Diff)->Unit(benchmark::kMicrosecond);

// Through the handle: blank back grid, diff, cursor; no drawing by the caller.
void BM_UnchangedFrame_Draw(benchmark::State& state) {
  std::size_t written = 0;
  auto t = term::Terminal::with_backend({[&](std::string_view b) -> term::Result<void> {
                                           written += b.size();
                                           return {};
                                         },
                                         []() -> term::Result<term::Size> { return term::Size{W, H}; }});
  auto paint = [](term::Frame&) {};
  (void)t->draw(paint);
  written = 0;
  for (auto _ : state) (void)t->draw(paint);
  state.counters["bytes"] = static_cast<double>(written);
}
BENCHMARK(BM_UnchangedFrame_Draw)->Unit(benchmark::kMicrosecond);

// Bytes of a whole frame (synchronized-output marks included) that changes
// one cell: each frame types a character somewhere else on the screen, so
// the renderer cannot reuse where the last frame left the cursor.
// Arg 0: every typed character has the same colour, so the pen stays;
// 1: the same with the cursor shown at a fixed place; 2: each character has
// a colour of its own, so a 24-bit SGR goes out too.
void BM_OneChangedCell(benchmark::State& state) {
  const auto mode = state.range(0);
  term::CellGrid screen = editor_screen();
  std::size_t total = 0, frames = 0;
  auto t = term::Terminal::with_backend({[&](std::string_view bytes) -> term::Result<void> {
                                           total += bytes.size();
                                           ++frames;
                                           return {};
                                         },
                                         []() -> term::Result<term::Size> { return term::Size{W, H}; }});
  auto paint = [&](term::Frame& f) {
    f.grid() = screen;
    if (mode == 1) f.set_cursor({40, 12});
  };
  (void)t->draw(paint);
  total = frames = 0;
  std::uint32_t seed = 1, n = 0;
  const term::Style same = term::Style{}.with_fg(term::Color::rgb(192, 197, 206));
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    const int x = 33 + static_cast<int>((seed >> 8) % (W - 33)), y = 2 + static_cast<int>((seed >> 20) % (H - 3));
    const char c = static_cast<char>('a' + (++n % 26));
    if (screen.cell(x, y).scalar() == static_cast<char32_t>(c)) continue;
    term::draw_text_line(screen, {x, y, 1, 1}, std::string(1, c),
                         mode == 2 ? same.with_fg(term::Color::rgb(250, 214, static_cast<std::uint8_t>(n))) : same);
    (void)t->draw(paint);
  }
  state.counters["bytes"] = frames ? static_cast<double>(total) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_OneChangedCell)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state) {
  const term::CellGrid front(W, H), back = editor_screen();
  term::Renderer r;
  std::string out;
  for (auto _ : state) {
    out.clear();
    r.forget(false);
    r.encode_cells(front, back, true, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

// Frames of the terminal program on an 8 MiB C file: the cost per key at
// the end of the file (highlighting cache on, and highlighting from line 0
// for comparison), per PageDown from the top, and from opening to the first
// frame. Each frame includes the cell diff and its terminal bytes.
//
//   build/bench/ui_frame_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/handle_key.hpp"
#include "support/inputs.hpp"
#include "support/terminal.hpp"
#include "term/terminal.hpp"
#include "ui/draw.hpp"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t FILE_SIZE = 8 * 1024 * 1024;

const fs::path& big_file() {
  static const fs::path path = bench_support::sample_file(FILE_SIZE);
  return path;
}

using bench_support::key;
using bench_support::make_terminal;

void frame(term::Terminal& t, app::App& a, ui::HighlightCache& cache) {
  if (!t.draw([&](term::Frame& f) { ui::draw(f, a, cache); }, term::Painting::EveryCell)) std::abort();
}

// An editor at the end of `file`, its first frame drawn; `report` gives the
// lines tokenized per measured frame.
struct AtTheEnd {
  app::App a;
  ui::HighlightCache cache;
  term::Terminal t = make_terminal();
  std::size_t warm = 0;

  AtTheEnd(const fs::path& file, ui::HighlightCache::Mode mode, bool new_line) : a(file.string()), cache(mode) {
    app::handle_key(a, key(app::Key::End, true));
    if (new_line) app::handle_key(a, key(app::Key::Enter));
    frame(t, a, cache);
    warm = cache.tokenized_lines();
  }
  void report(benchmark::State& state) const {
    state.counters["lines_tokenized_per_frame"] =
        benchmark::Counter(static_cast<double>(cache.tokenized_lines() - warm), benchmark::Counter::kAvgIterations);
  }
};

void typing_at_the_end(benchmark::State& state, ui::HighlightCache::Mode mode) {
  AtTheEnd e(big_file(), mode, true);
  std::size_t n = 0;
  for (auto _ : state) {
    // Lines of 60 keys, as a person types, rather than one ever-growing line.
    if (++n % 60 == 0) app::handle_key(e.a, key(app::Key::Enter));
    else app::handle_key(e.a, {app::KeyCode::character(U"abcdefgh "[n % 9]), {}});
    frame(e.t, e.a, e.cache);
  }
  e.report(state);
}

void BM_KeyAtEndOf8MiB(benchmark::State& state) { typing_at_the_end(state, ui::HighlightCache::Mode::Cached); }

// The keys a person-like measurement types: one 200-character line of
// prose onto the empty last line, without Enter. Here a new line starts
// after each 200 keys so that the line never grows past what it measures.
// Between two keys a person types, other programs run and push the editor's
// memory and code out of the caches; a cold frame starts after that.
void evict_caches() {
  static std::vector<unsigned char> other(64 << 20);
  for (std::size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<unsigned char>(other[i] + 1);
  benchmark::DoNotOptimize(other.data());
}

void typing_a_line_at_the_end(benchmark::State& state, const fs::path& file, bool cold = false) {
  const std::string line = [] {
    std::string s;
    for (int i = 0; i < 5; ++i) s += "the quick brown fox jumps over the lazy dog ";
    return s.substr(0, 194) + "qwkzjx";
  }();
  AtTheEnd e(file, ui::HighlightCache::Mode::Cached, false);
  std::size_t n = 0;
  for (auto _ : state) {
    if (n == line.size()) {
      state.PauseTiming();
      app::handle_key(e.a, key(app::Key::Enter));
      frame(e.t, e.a, e.cache);
      n = 0;
      state.ResumeTiming();
    }
    if (cold) {
      state.PauseTiming();
      evict_caches();
      state.ResumeTiming();
    }
    app::handle_key(e.a, {app::KeyCode::character(static_cast<char32_t>(line[n++])), {}});
    frame(e.t, e.a, e.cache);
  }
  e.report(state);
}
void BM_KeyAtEndOf8MiB_FromLineZero(benchmark::State& state) {
  typing_at_the_end(state, ui::HighlightCache::Mode::FromLineZero);
}

void BM_TypedLineAtEndOf8MiB(benchmark::State& state) { typing_a_line_at_the_end(state, big_file()); }
void BM_TypedLineAtEndOf8MiB_Cold(benchmark::State& state) { typing_a_line_at_the_end(state, big_file(), true); }
void BM_TypedLineAtEndOf8MiBText_Cold(benchmark::State& state) {
  typing_a_line_at_the_end(state, bench_support::sample_file(FILE_SIZE, ".txt"), true);
}
// The same frames with a cheap set-up, for profiling them.
void BM_TypedLineAtEndOf64KiB(benchmark::State& state) { typing_a_line_at_the_end(state, bench_support::sample_file(64 * 1024)); }

// A frame with nothing changed: the drawing and diffing alone.
void redraw_at_the_end(benchmark::State& state, const fs::path& file) {
  AtTheEnd e(file, ui::HighlightCache::Mode::Cached, false);
  for (auto _ : state) frame(e.t, e.a, e.cache);
  e.report(state);
}

void BM_RedrawAtEndOf8MiB(benchmark::State& state) { redraw_at_the_end(state, big_file()); }
void BM_RedrawAtEndOf64KiB(benchmark::State& state) { redraw_at_the_end(state, bench_support::sample_file(64 * 1024)); }

void BM_PageDownFromTop(benchmark::State& state) {
  app::App a(big_file().string());
  auto cache = std::make_unique<ui::HighlightCache>();
  term::Terminal t = make_terminal();
  frame(t, a, *cache);
  for (auto _ : state) {
    app::handle_key(a, key(app::Key::PageDown));
    frame(t, a, *cache);
    if (a.tabs[0].cursor_row + 1 >= a.tabs[0].line_count()) {
      state.PauseTiming();
      app::handle_key(a, key(app::Key::Home, true));
      cache = std::make_unique<ui::HighlightCache>();
      frame(t, a, *cache);
      state.ResumeTiming();
    }
  }
}

void BM_OpenToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    app::App a(big_file().string());
    ui::HighlightCache cache;
    term::Terminal t = make_terminal();
    frame(t, a, cache);
  }
}

}  // namespace

BENCHMARK(BM_KeyAtEndOf8MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedLineAtEndOf8MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypedLineAtEndOf8MiB_Cold)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_TypedLineAtEndOf8MiBText_Cold)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_TypedLineAtEndOf64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyAtEndOf8MiB_FromLineZero)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RedrawAtEndOf8MiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RedrawAtEndOf64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDownFromTop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

// Frames of the desktop code view on an 8 MiB C++ file, headless (ImGui's
// null backends, the real fonts): opening to the first coloured frame, a key
// typed at the end of the file, PageDown from the top, and a frame with
// nothing changed; and a key typed along the long line of jquery.min.js. Each figure is the CPU of the whole ImGui frame
// (NewFrame, the central window with the code view, Render), without the
// OpenGL upload; and the window's own work on a key's frame before drawing
// (keeping the picture, the damage, the cut draw data), on a key's frame and
// on a PageDown's. Memory is the
// process's resident size.
//
//   build/bench/gui_code_view_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "gui/redraw/damage.hpp"
#include "gui/redraw/draw_cut.hpp"
#include "gui/state/desktop_app.hpp"
#include "gui/views/code_view.hpp"
#include "gui/views/fonts/fonts.hpp"
#include "highlight/highlighter.hpp"
#include "imgui.h"
#include "imgui_impl_null.h"
#include "support/inputs.hpp"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t FILE_SIZE = 8 * 1024 * 1024;

// A headless desktop with the code view in a central window of the
// program's size; the document is read from disk as the program reads it.
struct Desk {
  gui::Fonts fonts;
  std::optional<gui::DesktopApp> app;

  Desk() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1100, 720);
    ImGui_ImplNull_Init();
    fonts = gui::load_fonts(*io.Fonts);
    app.emplace(bench_support::run_folder());
    app->documents.clear();
    frame();  // fonts and windows made
  }
  ~Desk() {
    app.reset();
    ImGui_ImplNull_Shutdown();
    ImGui::DestroyContext();
  }

  gui::Document& open(const std::string& ext, highlight::LineCache::Mode mode = highlight::LineCache::Mode::Cached) {
    const fs::path path = bench_support::sample_file(FILE_SIZE, "." + ext);
    std::ifstream in(path, std::ios::binary);
    gui::Document& d = app->documents.emplace_back();
    d.id = app->documents.size();
    d.path = path;
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    d.text = std::move(bytes);
    d.mark_saved();
    d.extension_lower = ext;
    if (mode != highlight::LineCache::Mode::Cached) {
      d.editor.colours = highlight::LineCache(d.extension_lower, mode);
      d.editor.colours_bound = true;
    }
    app->active = app->documents.size() - 1;
    return d;
  }

  void frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    ImGui_ImplNull_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
    if (!app->documents.empty()) gui::code_view(*app, fonts);
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::Render();
  }
  // A key pressed, its frame, then its release and that frame.
  void press(ImGuiKey k, ImGuiKeyChord mods = 0) {
    ImGuiIO& io = ImGui::GetIO();
    if (mods & ImGuiMod_Ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, true);
    io.AddKeyEvent(k, true);
    frame();
    io.AddKeyEvent(k, false);
    if (mods & ImGuiMod_Ctrl) io.AddKeyEvent(ImGuiMod_Ctrl, false);
    frame();
  }
};

// Benchmarks take the language as their argument: 0 C, 1 C++.
std::string language(const benchmark::State& state) { return state.range(0) == 0 ? "c" : "cpp"; }

// Open, then Ctrl+End: the view at the end of the file with every line's
// highlighting state made once (the long part of the set-up).
std::unique_ptr<Desk> at_the_end(const std::string& ext,
                                 highlight::LineCache::Mode mode = highlight::LineCache::Mode::Cached) {
  auto desk = std::make_unique<Desk>();
  desk->open(ext, mode);
  desk->frame();
  // The colours past the view, as the program works them out between frames.
  while (gui::colour_ahead(*desk->app, 1e9)) {
  }
  desk->press(ImGuiKey_End, ImGuiMod_Ctrl);
  return desk;
}

double cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Reading the file (and its saved copy), then the first frame; the
// grammar's first use (compiling its rules) is part of that frame and is
// also shown on its own.
void BM_OpenToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto desk = std::make_unique<Desk>();
    // Made before the clock: writing 8 MiB is no part of opening them.
    bench_support::sample_file(FILE_SIZE, std::string(".").append(language(state)));
    state.ResumeTiming();
    const double t0 = cpu_ms();
    desk->open(language(state));
    const double t1 = cpu_ms();
    const highlight::Highlighter& h = highlight::highlighter();
    h.highlight_line(h.initial_state(language(state)), "int x;\n");
    const double t2 = cpu_ms();
    desk->frame();
    const double t3 = cpu_ms();
    state.PauseTiming();
    state.counters["read_ms"] = t1 - t0;
    state.counters["grammar_ms"] = t2 - t1;
    state.counters["frame_ms"] = t3 - t2;
    state.counters["resident_MiB_after_open"] = bench_support::resident_mib();
    desk.reset();
    state.ResumeTiming();
  }
}

// Lines of 60 keys, as a person types, rather than one ever-growing line:
// each key one frame, the Enter between lines outside the clock.
void type_lines(benchmark::State& state, Desk& desk) {
  ImGuiIO& io = ImGui::GetIO();
  std::size_t n = 0;
  for (auto _ : state) {
    if (++n % 60 == 0) {
      state.PauseTiming();
      desk.press(ImGuiKey_Enter);
      state.ResumeTiming();
    }
    io.AddInputCharacter(static_cast<unsigned>("abcdefgh "[n % 9]));
    desk.frame();
  }
}

void typing_at_the_end(benchmark::State& state, highlight::LineCache::Mode mode) {
  auto desk = at_the_end(language(state), mode);
  type_lines(state, *desk);
  state.counters["resident_MiB_after_typing"] = bench_support::resident_mib();
  if (desk->app->documents[0].text.size() <= FILE_SIZE) state.SkipWithError("nothing was typed");
}

void BM_KeyAtEndOf8MiB(benchmark::State& state) { typing_at_the_end(state, highlight::LineCache::Mode::Cached); }
// The same with the whole document highlighted again for each key.
void BM_KeyAtEndOf8MiB_FromLineZero(benchmark::State& state) {
  typing_at_the_end(state, highlight::LineCache::Mode::FromLineZero);
}

// The same at the start of the file: every byte of the text lies after the key.
void BM_KeyAtStartOf8MiB(benchmark::State& state) {
  auto desk = std::make_unique<Desk>();
  desk->open(language(state));
  desk->frame();
  type_lines(state, *desk);
  if (desk->app->documents[0].text.size() <= FILE_SIZE) state.SkipWithError("nothing was typed");
}

void BM_FrameWithNoChangeAtEnd(benchmark::State& state) {
  auto desk = at_the_end(language(state));
  for (auto _ : state) desk->frame();
}

// The frame of each PageDown's press; the release's frame changes nothing
// and is left out. Back to the top, unmeasured, at the end of the file.
void BM_PageDownFromTop(benchmark::State& state) {
  auto desk = std::make_unique<Desk>();
  gui::Document& d = desk->open(language(state));
  desk->frame();
  ImGuiIO& io = ImGui::GetIO();
  for (auto _ : state) {
    io.AddKeyEvent(ImGuiKey_PageDown, true);
    desk->frame();
    state.PauseTiming();
    io.AddKeyEvent(ImGuiKey_PageDown, false);
    desk->frame();
    if (d.editor.model.caret() == d.text.size()) desk->press(ImGuiKey_Home, ImGuiMod_Ctrl);
    state.ResumeTiming();
  }
}

// What the window adds to a key's frame before the renderer: the copy of the
// draw data kept as the shown picture, the damage against the last one, and
// the draw data cut to each damaged rectangle.
void BM_DamageOfAKeyAtEnd(benchmark::State& state) {
  auto desk = at_the_end(language(state));
  ImGuiIO& io = ImGui::GetIO();
  gui::ShownFrame shown = gui::copy_frame(*ImGui::GetDrawData()), next;
  gui::DrawCut cutter;
  std::size_t n = 0, rects = 0, full = 0;
  long area = 0;
  for (auto _ : state) {
    state.PauseTiming();
    io.AddInputCharacter(static_cast<unsigned>("abcdefgh "[++n % 9]));
    desk->frame();
    state.ResumeTiming();
    gui::copy_frame(*ImGui::GetDrawData(), next);
    const gui::Damage d = gui::damage_between(shown, next);
    for (const gui::PixelRect& r : d.rects) {
      benchmark::DoNotOptimize(cutter.cut(*ImGui::GetDrawData(), r, int(io.DisplaySize.y)).TotalVtxCount);
      area += r.area();
    }
    rects += d.rects.size();
    full += d.full;
    std::swap(shown, next);
  }
  state.counters["rects_per_key"] = double(rects) / double(n);
  state.counters["pixels_per_key"] = double(area) / double(n);
  state.counters["whole_redraws"] = double(full);
}

void nearest_sampler(const ImDrawList*, const ImDrawCmd*) {}
void linear_sampler(const ImDrawList*, const ImDrawCmd*) {}
void solid_clear(const ImDrawList*, const ImDrawCmd*) {}

// The same window work for a PageDown's frame, where the whole text changes,
// cut as the window does under a software rasteriser: opaque rectangles
// made clears, glyphs told apart for nearest sampling.
void BM_DamageOfAPageDown(benchmark::State& state) {
  auto desk = std::make_unique<Desk>();
  gui::Document& d = desk->open(language(state));
  desk->frame();
  ImGuiIO& io = ImGui::GetIO();
  gui::ShownFrame shown = gui::copy_frame(*ImGui::GetDrawData()), next;
  gui::DrawCut cutter;
  const gui::Samplers samplers{nearest_sampler, linear_sampler};
  const ImU32 base = IM_COL32(43, 48, 59, 255);
  const gui::PixelRect whole{0, 0, int(io.DisplaySize.x), int(io.DisplaySize.y)};
  for (auto _ : state) {
    state.PauseTiming();
    io.AddKeyEvent(ImGuiKey_PageDown, true);
    desk->frame();
    state.ResumeTiming();
    gui::copy_frame(*ImGui::GetDrawData(), next);
    const gui::Damage damage = gui::damage_between(shown, next);
    for (const gui::PixelRect& r : damage.full ? std::vector<gui::PixelRect>{whole} : damage.rects)
      benchmark::DoNotOptimize(
          cutter.cut(*ImGui::GetDrawData(), r, whole.y1, solid_clear, base, &samplers).TotalVtxCount);
    std::swap(shown, next);
    state.PauseTiming();
    io.AddKeyEvent(ImGuiKey_PageDown, false);
    desk->frame();
    if (d.editor.model.caret() == d.text.size()) desk->press(ImGuiKey_Home, ImGuiMod_Ctrl);
    gui::copy_frame(*ImGui::GetDrawData(), shown);
    state.ResumeTiming();
  }
}

// A key typed at `percent` of the 87 KB line of jquery.min.js, the caret
// put there and the view scrolled to it before the clock starts.
void BM_KeyInJqueryMinLine(benchmark::State& state) {
  Desk desk;
  std::ifstream in(TESSARY_JQUERY_MIN, std::ios::binary);
  gui::Document& d = desk.app->documents.emplace_back();
  d.id = 1;
  d.path = bench_support::run_folder() / "jquery.min.js";
  d.text = std::string(std::istreambuf_iterator<char>(in), {});
  d.mark_saved();
  d.extension_lower = "js";
  desk.app->active = 0;
  desk.frame();
  const std::size_t line = d.text.find('\n') + 1, end = d.text.find('\n', line);
  std::size_t at = line + (end - line) * static_cast<std::size_t>(state.range(0)) / 100;
  while (at < end && (static_cast<unsigned char>(d.text[at]) & 0xC0) == 0x80) ++at;
  // One character before, then Right: the caret moves there and the view follows.
  std::size_t before = at - 1;
  while ((static_cast<unsigned char>(d.text[before]) & 0xC0) == 0x80) --before;
  d.editor.model.set_caret(d.text, before, false);
  desk.press(ImGuiKey_RightArrow);
  if (d.editor.model.caret() != at) state.SkipWithError("the caret is not on the long line");
  ImGuiIO& io = ImGui::GetIO();
  std::size_t n = 0;
  const std::size_t size = d.text.size();
  for (auto _ : state) {
    io.AddInputCharacter(static_cast<unsigned>("abcdefgh "[++n % 9]));
    desk.frame();
  }
  if (desk.app->documents[0].text.size() != size + n) state.SkipWithError("not every key was typed");
}

}  // namespace

BENCHMARK(BM_KeyInJqueryMinLine)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(50)->Arg(100);

// One iteration: the first frame of a run includes compiling the grammar.
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);
BENCHMARK(BM_KeyAtEndOf8MiB)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_KeyAtStartOf8MiB)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_KeyAtEndOf8MiB_FromLineZero)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1);
BENCHMARK(BM_FrameWithNoChangeAtEnd)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_PageDownFromTop)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_DamageOfAKeyAtEnd)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);
BENCHMARK(BM_DamageOfAPageDown)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);

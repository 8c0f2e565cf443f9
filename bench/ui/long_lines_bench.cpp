// Frames of the terminal program on the files people open by accident:
// minified JavaScript (jquery.min.js, whose second line is 87 KB, and a
// 260 KB file of one line), and 8 MiB of line feeds. CPU time per key or
// jump, each including its frame; the line-feed jump also reports the
// resident memory after it.
//
//   build/bench/ui_long_lines_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "app/app.hpp"
#include "app/handle_key.hpp"
#include "support/inputs.hpp"
#include "support/terminal.hpp"
#include "term/terminal.hpp"
#include "ui/draw.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& jquery_min() {
  static const fs::path p = TESSARY_JQUERY_MIN;
  return p;
}

// One line of minified JavaScript, about 260 KB: jquery.min.js's code three
// times over, joined by semicolons.
const fs::path& one_line_js() {
  static const fs::path p = [] {
    const std::string text = bench_support::read_file(jquery_min());
    const std::size_t from = text.find('\n') + 1;
    const std::string code = text.substr(from, text.find('\n', from) - from);
    const fs::path out = bench_support::run_folder() / "one-line.min.js";
    std::ofstream(out, std::ios::binary) << code << ';' << code << ';' << code << '\n';
    return out;
  }();
  return p;
}

// Long lines in other languages, made from text in the tree: a grammar file
// as one line of JSON, a CSS rule set and a C initializer each of about
// 260 KB on one line, a Markdown file of long paragraphs, a 300 KB
// Markdown line of emphasis marks that never close, and a 20 KB one with
// 50 short lines below it, which need the state after all of it.
const fs::path& long_line_file(const std::string& name) {
  static std::map<std::string, fs::path> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  std::string text;
  if (name == "one-line.json") {
    std::string json = bench_support::read_file(TESSARY_JSON_GRAMMAR);
    std::erase(json, '\n');
    while (text.size() < 260000) text += (text.empty() ? "[" : ",") + json;
    text += "]\n";
  } else if (name == "one-line.min.css") {
    for (int i = 0; text.size() < 260000; ++i)
      text += ".c" + std::to_string(i) + " a:hover,#x" + std::to_string(i) +
              ">li{margin:0 auto;color:#fa0;background:url(i.png) no-repeat;font:12px/1.5 sans-serif}";
    text += "\n";
  } else if (name == "long-line.c") {
    text = "#include <stdio.h>\nstatic const int table[] = {";
    for (int i = 0; text.size() < 260000; ++i) text += std::to_string(i * 7919 % 65536) + ", /* x */ ";
    text += "0};\nint main(void) { return table[0]; }\n";
  } else if (name == "emphasis.md") {
    // Emphasis marks that never close: each one's pattern looks on to the
    // line's end for its closing mark.
    while (text.size() < 300000) text += "*a _b ";
    text += "\n";
  } else if (name == "emphasis-above.md") {
    while (text.size() < 20000) text += "*a _b ";
    text += "\n";
    for (int i = 0; i < 50; ++i) text += "line " + std::to_string(i) + " with *emphasis* and `code`\n";
  } else if (name == "paragraphs.md") {
    for (int p = 0; p < 4; ++p) {
      text += "# Part " + std::to_string(p) + "\n\n";
      for (int i = 0; i < 6000; ++i) text += i % 7 == 0 ? "**word** " : i % 11 == 0 ? "`code` " : "plain ";
      text += "\n\n";
    }
  }
  const fs::path out = bench_support::run_folder() / name;
  std::ofstream(out, std::ios::binary) << text;
  return made.emplace(name, out).first->second;
}

const fs::path& line_feeds() {
  static const fs::path p = [] {
    const fs::path out = bench_support::run_folder() / "line-feeds.txt";
    std::ofstream(out, std::ios::binary) << std::string(8 * 1024 * 1024, '\n');
    return out;
  }();
  return p;
}

using bench_support::key;
using bench_support::make_terminal;

app::KeyPress character(char32_t c) { return {app::KeyCode::character(c), {}}; }

struct Editor {
  app::App a;
  ui::HighlightCache cache;
  term::Terminal t = make_terminal();
  explicit Editor(const fs::path& file) : a(file.string()) { frame(); }
  void frame() {
    if (!t.draw([&](term::Frame& f) { ui::draw(f, a, cache); }, term::Painting::EveryCell)) std::abort();
  }
};

// The cursor at `percent` of the longest line of `file`, its frame drawn;
// then one typed key and its frame per iteration.
void typing_in_the_long_line(benchmark::State& state, const fs::path& file) {
  Editor e(file);
  buffer::Buffer& b = e.a.tabs[0];
  std::size_t row = 0;
  for (std::size_t r = 0; r < b.line_count(); ++r)
    if (b.line_len(r) > b.line_len(row)) row = r;
  b.cursor_row = row;
  b.cursor_col = b.line_len(row) * static_cast<std::size_t>(state.range(0)) / 100;
  e.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    app::handle_key(e.a, character(U"abcdefgh "[n++ % 9]));
    e.frame();
  }
}

void BM_KeyInJqueryMin(benchmark::State& state) { typing_in_the_long_line(state, jquery_min()); }
void BM_KeyIn260KBOneLineJs(benchmark::State& state) { typing_in_the_long_line(state, one_line_js()); }
void BM_KeyInOneLineJson(benchmark::State& state) { typing_in_the_long_line(state, long_line_file("one-line.json")); }
void BM_KeyInOneLineCss(benchmark::State& state) { typing_in_the_long_line(state, long_line_file("one-line.min.css")); }
void BM_KeyInCLongLine(benchmark::State& state) { typing_in_the_long_line(state, long_line_file("long-line.c")); }
void BM_KeyInMarkdownParagraph(benchmark::State& state) { typing_in_the_long_line(state, long_line_file("paragraphs.md")); }
void BM_KeyInUnclosedEmphasis(benchmark::State& state) { typing_in_the_long_line(state, long_line_file("emphasis.md")); }
void BM_KeyInUnclosedEmphasisAboveLines(benchmark::State& state) {
  typing_in_the_long_line(state, long_line_file("emphasis-above.md"));
}

// A key in the short line below the 20 KB line of emphasis marks, and its frame.
void BM_KeyBelowUnclosedEmphasis(benchmark::State& state) {
  Editor e(long_line_file("emphasis-above.md"));
  buffer::Buffer& b = e.a.tabs[0];
  b.cursor_row = 2;
  b.cursor_col = b.line_len(2);
  e.frame();
  std::size_t n = 0;
  for (auto _ : state) {
    app::handle_key(e.a, character(U"abcdefgh "[n++ % 9]));
    e.frame();
  }
}

// 200 characters arriving at once (a paste into the terminal) near the start
// of the 260 KB line: all applied, then one frame.
void BM_Paste200In260KBOneLineJs(benchmark::State& state) {
  Editor e(one_line_js());
  e.a.tabs[0].cursor_col = 1000;
  e.frame();
  for (auto _ : state) {
    for (int i = 0; i < 200; ++i) app::handle_key(e.a, character(U"abcdefgh "[i % 9]));
    e.frame();
  }
}

// Ctrl+End in a file of 8 MiB of line feeds, opened and drawn at its top
// before the clock starts.
void BM_CtrlEndIn8MiBOfLineFeeds(benchmark::State& state) {
  double resident = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto e = std::make_unique<Editor>(line_feeds());
      state.ResumeTiming();
      app::handle_key(e->a, key(app::Key::End, true));
      e->frame();
      state.PauseTiming();
      resident = bench_support::resident_mib();
    }
    state.ResumeTiming();
  }
  state.counters["resident_MiB"] = resident;
}

}  // namespace

BENCHMARK(BM_KeyInJqueryMin)->Arg(0)->Arg(25)->Arg(50)->Arg(75)->Arg(100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyIn260KBOneLineJs)->Arg(0)->Arg(25)->Arg(50)->Arg(75)->Arg(100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInOneLineJson)->Arg(0)->Arg(50)->Arg(100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInOneLineCss)->Arg(0)->Arg(50)->Arg(100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInCLongLine)->Arg(0)->Arg(50)->Arg(100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInMarkdownParagraph)->Arg(0)->Arg(50)->Arg(100)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInUnclosedEmphasis)->Arg(0)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyInUnclosedEmphasisAboveLines)->Arg(0)->Arg(50)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyBelowUnclosedEmphasis)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste200In260KBOneLineJs)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CtrlEndIn8MiBOfLineFeeds)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(3);

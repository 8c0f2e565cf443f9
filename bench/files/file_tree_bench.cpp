// The scan, and the two calls made on every frame: visible_rows for the
// explorer and quick_open_matches while quick open is shown.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_tree.hpp"
#include "files/quick_open.hpp"
#include "support/inputs.hpp"

namespace fs = std::filesystem;

namespace {

// 10 packages x 10 modules x 45 files: more than 4000 rows, so the scan runs
// into the limit. Built once, removed when the program ends.
class GeneratedWorkspace {
 public:
  GeneratedWorkspace() : root_(bench_support::run_folder() / "workspace") {
    char name[96];
    for (int p = 0; p < 10; ++p)
      for (int m = 0; m < 10; ++m) {
        std::snprintf(name, sizeof name, "Pkg_%d/module_%02d", p, m);
        fs::create_directories(root_ / name);
        for (int f = 0; f < 45; ++f) {
          std::snprintf(name, sizeof name, "Pkg_%d/module_%02d/File_%02d.cpp", p, m, f);
          std::ofstream(root_ / name) << "x";
        }
      }
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

const GeneratedWorkspace& workspace() {
  static const GeneratedWorkspace ws;
  return ws;
}

const files::FileTree& full_tree() {
  static const files::FileTree tree(workspace().root());
  return tree;
}

void BM_ScanFullTree(benchmark::State& state) {
  const fs::path& root = workspace().root();
  std::size_t rows = 0;
  for (auto _ : state) {
    files::FileTree tree(root);
    rows = tree.entries.size();
    benchmark::DoNotOptimize(tree);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ScanFullTree)->Unit(benchmark::kMillisecond);

void BM_ScanUsrInclude(benchmark::State& state) {
  std::size_t rows = 0;
  for (auto _ : state) {
    files::FileTree tree("/usr/include");
    rows = tree.entries.size();
    benchmark::DoNotOptimize(tree);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ScanUsrInclude)->Unit(benchmark::kMillisecond);

void BM_QuickOpen(benchmark::State& state, const char* query) {
  const files::FileTree& tree = full_tree();
  std::size_t found = 0;
  for (auto _ : state) {
    auto matches = files::quick_open_matches(tree, query);
    found = matches.size();
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(found);
}
// One, three and eight characters; the ones that match few rows or none
// search every file row, the slowest case.
BENCHMARK_CAPTURE(BM_QuickOpen, q1_many, "f")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuickOpen, q1_none, "z")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuickOpen, q3_some, "5m3")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuickOpen, q3_none, "xyz")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuickOpen, q8_few, "P7M07F44")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_QuickOpen, q8_none, "pkgqwert")->Unit(benchmark::kMicrosecond);

void BM_VisibleRows(benchmark::State& state) {
  files::FileTree tree = full_tree();
  // Every seventh folder collapsed: packages and modules alike.
  std::size_t n = 0;
  for (const auto& e : tree.entries)
    if (e.is_folder && n++ % 7 == 0 && state.range(0)) tree.toggle_collapsed(e.path);
  std::size_t shown = 0;
  for (auto _ : state) {
    auto rows = tree.visible_rows();
    shown = rows.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["collapsed"] = static_cast<double>(tree.collapsed.size());
  state.counters["visible"] = static_cast<double>(shown);
}
BENCHMARK(BM_VisibleRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Rows edited after the scan lose the precomputed ancestors: the plain walk.
void BM_VisibleRowsEditedRows(benchmark::State& state) {
  files::FileTree tree = full_tree();
  std::size_t n = 0;
  for (const auto& e : tree.entries)
    if (e.is_folder && n++ % 7 == 0) tree.toggle_collapsed(e.path);
  tree.entries.back().path += "~";
  for (auto _ : state) benchmark::DoNotOptimize(tree.visible_rows());
}
BENCHMARK(BM_VisibleRowsEditedRows)->Unit(benchmark::kMicrosecond);

}  // namespace

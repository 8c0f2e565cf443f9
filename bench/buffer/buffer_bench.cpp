// Costs of the document model on an 8 MiB, ~200 000-line source file:
// loading, saving, one undo-recording edit, a full 300-step history walk,
// the memory that history holds, and random line access.
//
//   cmake --build build --target buffer_bench && build/bench/buffer_bench
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "buffer/buffer.hpp"
#include "support/inputs.hpp"

namespace {

constexpr std::size_t kDocBytes = 8388608;

// Deterministic source-like text of exactly kDocBytes bytes.
std::string make_document() {
  static const char* const kBodies[] = {
      "let value = compute(input, offset + 1);",
      "if (count > limit) {",
      "}",
      "// keep the cache warm for the next frame",
      "return Err(Error::new(\"unexpected end of input\"));",
      "for item in items.iter().filter(|x| x.ready) {",
      "self.total += item.weight * factor;",
      "",
      "fn parse_header(bytes: &[u8]) -> Result<Header> {",
      "    match token { Token::Ident(name) => names.push(name), _ => {} }",
  };
  std::mt19937 rng(42);
  std::string s;
  s.reserve(kDocBytes + 128);
  while (s.size() < kDocBytes) {
    s.append(4 * (rng() % 4), ' ');
    s += kBodies[rng() % std::size(kBodies)];
    s += '\n';
  }
  s.resize(kDocBytes);
  s.back() = '\n';
  return s;
}

// The document on disk for the whole run, removed at exit.
struct DocFile {
  std::filesystem::path path = bench_support::run_folder() / "doc.rs";
  DocFile() {
    const std::string doc = make_document();
    std::ofstream(path, std::ios::binary).write(doc.data(), static_cast<std::streamsize>(doc.size()));
  }
};

const DocFile& doc_file() {
  static const DocFile f;
  return f;
}

buffer::Buffer open_doc() { return *buffer::Buffer::open(doc_file().path); }

// One recorded edit at a spread-out row: alternately Enter in the middle of
// a line and Backspace at the start of one (which joins two lines).
void spread_edit(buffer::Buffer& b, std::size_t i) {
  b.cursor_row = (i * 7919) % (b.line_count() - 1) + 1;
  if (i % 2 == 0) {
    b.cursor_col = b.line_len(b.cursor_row) / 2;
    b.insert_newline();
  } else {
    b.cursor_col = 0;
    b.backspace();
  }
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

long rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmRSS:") {
      in >> value;
      return value;
    }
    in.ignore(4096, '\n');
  }
  return 0;
}

// Runs first, so that no earlier benchmark's freed pages hide the growth.
void BM_HistoryMemory(benchmark::State& state) {
  double heap_mib = 0, rss_mib = 0, doc_heap_mib = 0;
  for (auto _ : state) {
    const std::size_t heap0 = heap_in_use();
    buffer::Buffer b = open_doc();
    const std::size_t heap1 = heap_in_use();
    const long rss1 = rss_kib();
    for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) spread_edit(b, i);
    for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) b.undo();
    for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) b.redo();
    doc_heap_mib = static_cast<double>(heap1 - heap0) / (1 << 20);
    heap_mib = static_cast<double>(heap_in_use() - heap1) / (1 << 20);
    rss_mib = static_cast<double>(rss_kib() - rss1) / 1024;
    benchmark::DoNotOptimize(b);
  }
  state.counters["document_heap_MiB"] = doc_heap_mib;
  state.counters["history_heap_MiB"] = heap_mib;
  state.counters["history_rss_MiB"] = rss_mib;
}
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The worst case for whole-line copies: 100 Backspaces at the end of a
// one-line 8 MiB file, each copying the line. The history's budget bounds
// what stays (history_heap_MiB), and the time per key.
void BM_LongLineBackspaces(benchmark::State& state) {
  double heap_mib = 0, counted_mib = 0, steps = 0;
  for (auto _ : state) {
    buffer::Buffer b = buffer::Buffer::from_text(std::string(kDocBytes - 1, 'x') + "\n");
    const std::size_t heap1 = heap_in_use();
    b.cursor_col = b.line_len(0);
    for (int i = 0; i < 100; ++i) b.backspace();
    heap_mib = static_cast<double>(heap_in_use() - heap1) / (1 << 20);
    counted_mib = static_cast<double>(b.history_bytes()) / (1 << 20);
    steps = static_cast<double>(b.undo_depth());
    benchmark::DoNotOptimize(b);
  }
  state.counters["history_heap_MiB"] = heap_mib;
  state.counters["history_counted_MiB"] = counted_mib;
  state.counters["undo_steps_kept"] = steps;
}
BENCHMARK(BM_LongLineBackspaces)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  doc_file();
  for (auto _ : state) {
    auto b = buffer::Buffer::open(doc_file().path);
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocBytes));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// Includes the fsync that makes the save durable.
void BM_Save(benchmark::State& state) {
  buffer::Buffer b = open_doc();
  for (auto _ : state) {
    auto r = b.save();
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocBytes));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// One undo-recording edit with a full history behind it; the median over
// all edits is reported alongside the mean.
void BM_Edit(benchmark::State& state) {
  buffer::Buffer b = open_doc();
  for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) spread_edit(b, i);
  std::vector<double> us;
  std::size_t i = buffer::UNDO_LIMIT;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    spread_edit(b, i++);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  std::nth_element(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(us.size() / 2), us.end());
  state.counters["median_us"] = us[us.size() / 2];
}
BENCHMARK(BM_Edit)->Unit(benchmark::kMicrosecond);

// 300 edits, then 300 undos, then 300 redos.
void BM_History300(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    buffer::Buffer b = open_doc();
    state.ResumeTiming();
    for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) spread_edit(b, i);
    for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) b.undo();
    for (std::size_t i = 0; i < buffer::UNDO_LIMIT; ++i) b.redo();
    state.PauseTiming();
    benchmark::DoNotOptimize(b);
    b = buffer::Buffer();  // the teardown is not what we measure
    state.ResumeTiming();
  }
}
BENCHMARK(BM_History300)->Unit(benchmark::kMillisecond);

void BM_LineRandomAccess(benchmark::State& state) {
  const buffer::Buffer b = open_doc();
  std::mt19937 rng(1);
  std::vector<std::size_t> rows(4096);
  for (auto& r : rows) r = rng() % b.line_count();
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.line(rows[k++ & 4095]).size());
  }
  state.counters["lines"] = static_cast<double>(b.line_count());
}
BENCHMARK(BM_LineRandomAccess)->Unit(benchmark::kNanosecond);

}  // namespace

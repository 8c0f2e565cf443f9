// Cost of inflating the embedded grammars: part of every grammar's first use.
#include <benchmark/benchmark.h>

#include "highlight/builtin_data.hpp"

namespace {

void BM_InflateGrammar(benchmark::State& state, const char* scope) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto json = highlight::builtin_grammar_json(scope);
    // When no JSON comes back, nothing is added, so a wrong scope shows up as zero throughput
    // rather than an error.
    bytes += json ? json->size() : 0;
    benchmark::DoNotOptimize(json);
  }
  // The sum already covers every iteration, so it is not multiplied by the iteration count.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK_CAPTURE(BM_InflateGrammar, cpp, "source.cpp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InflateGrammar, markdown, "text.html.markdown")->Unit(benchmark::kMillisecond);

// One iteration goes through the whole scope list, so the time reported is the total, not a mean
// per grammar.
void BM_InflateAllGrammars(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::string_view scope : highlight::builtin_grammar_scopes()) {
      auto json = highlight::builtin_grammar_json(scope);
      bytes += json ? json->size() : 0;
      benchmark::DoNotOptimize(json);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_InflateAllGrammars)->Unit(benchmark::kMillisecond);

}  // namespace

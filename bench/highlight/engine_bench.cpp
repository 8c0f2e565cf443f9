// Highlighter speed and memory:
// - Tokenize/<file>: each corpus file line by line with the state carried
//   over, as the terminal view does (MB/s; bench/highlight/compare-speed.sh
//   sets these beside vscode-textmate's on the same files);
// - BuildHighlighter: building the Highlighter (the terminal's first frame);
// - FirstUseCpp: first line of C++ on a fresh Highlighter (decode + compile);
// - AllGrammarsCompiled: heap held by all 75 grammars with every rule compiled
//   (and how many distinct rules that takes).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "highlight/builtin_data.hpp"
#include "highlight/grammar_set.hpp"
#include "highlight/highlighter.hpp"
#include "highlight/registry.hpp"

namespace {

using highlight::Highlighter;

struct CorpusFile {
  std::string extension;
  std::string path;
  std::size_t max_lines;
};

// tests/highlight/reference/corpus.txt: "<extension> <file> [max lines|-] [...]".
std::vector<CorpusFile> read_corpus() {
  std::vector<CorpusFile> files;
  std::ifstream in(TESSARY_SOURCE_DIR "/tests/highlight/reference/corpus.txt");
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    CorpusFile f;
    std::string max;
    if (!(words >> f.extension >> f.path)) continue;
    if (f.path[0] != '/') f.path = TESSARY_SOURCE_DIR "/" + f.path;
    f.max_lines = (words >> max) && max != "-" ? std::stoul(max) : SIZE_MAX;
    files.push_back(f);
  }
  return files;
}

// Lines with their line feed, split as the editor splits a file.
std::vector<std::string> read_lines(const CorpusFile& f) {
  std::ifstream in(f.path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size() && lines.size() < f.max_lines) {
    std::size_t lf = text.find('\n', from);
    std::size_t to = lf == std::string::npos ? text.size() : lf;
    std::string line = text.substr(from, to - from);
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line + "\n");
    from = to + 1;
  }
  return lines;
}

void tokenize_file(benchmark::State& state, const CorpusFile& file) {
  const Highlighter& h = highlight::highlighter();
  std::vector<std::string> lines = read_lines(file);
  std::size_t bytes = 0;
  for (const auto& l : lines) bytes += l.size();
  auto pass = [&] {
    highlight::LineState s = h.initial_state(file.extension);
    for (const std::string& line : lines) s = h.highlight_line(s, line).next;
    return s;
  };
  pass();  // compiles what the file needs; only later passes count
  for (auto _ : state) benchmark::DoNotOptimize(pass());
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["lines"] = static_cast<double>(lines.size());
}

void BuildHighlighter(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Highlighter::build());
}
BENCHMARK(BuildHighlighter)->Unit(benchmark::kMillisecond);

void FirstUseCpp(benchmark::State& state) {
  for (auto _ : state) {
    Highlighter h = Highlighter::build();
    benchmark::DoNotOptimize(h.highlight_line(h.initial_state("cpp"), "int main() { return 0; }\n"));
  }
}
BENCHMARK(FirstUseCpp)->Unit(benchmark::kMillisecond);

void AllGrammarsCompiled(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t before = mallinfo2().uordblks;
    std::vector<std::string_view> scopes = highlight::builtin_grammar_scopes();
    highlight::Registry registry(
        highlight::GrammarSource{[](std::string_view s) { return highlight::builtin_grammar_json(s); },
                                 [&](std::string_view s) {
                                   for (auto x : scopes)
                                     if (x == s) return true;
                                   return false;
                                 }},
        *highlight::Theme::from_json(*highlight::builtin_theme_json()));
    for (const auto& entry : highlight::grammar_set()) {
      if (entry.scope.empty()) continue;
      if (highlight::Grammar* g = registry.grammar(entry.scope)) g->compile_all();
    }
    std::size_t rules = registry.rules().rule_count();
    std::size_t after = mallinfo2().uordblks;
    state.counters["heap_MiB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
    state.counters["rules"] = static_cast<double>(rules);
  }
}
BENCHMARK(AllGrammarsCompiled)->Unit(benchmark::kMillisecond)->Iterations(1);

// Heap held after highlighting the corpus (and a few lines for each grammar
// the corpus lacks) with one Highlighter: what the engine keeps compiled in use.
void AllGrammarsInUse(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t before = mallinfo2().uordblks;
    {
      Highlighter h = Highlighter::build();
      const std::vector<std::string> snippet = {"#include <x> // c", "int f(int a) { return a * 2; } /* x */",
                                                "<a href=\"x\">t</a> 'q' \"s\" 12.5 $v @d {} [] ()", "end"};
      std::size_t lines = 0;
      for (const CorpusFile& f : read_corpus()) {
        if (!std::ifstream(f.path)) continue;
        auto s = h.initial_state(f.extension);
        for (const std::string& line : read_lines(f)) s = h.highlight_line(s, line).next, ++lines;
      }
      for (const auto& entry : highlight::grammar_set()) {
        if (entry.extensions.empty()) continue;
        std::string ext(entry.extensions.front());
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        h.highlight_lines(ext, snippet, snippet.size());
      }
      std::size_t after = mallinfo2().uordblks;
      state.counters["heap_MiB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
      state.counters["lines"] = static_cast<double>(lines);
    }
  }
}
BENCHMARK(AllGrammarsInUse)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool registered = [] {
  for (const CorpusFile& f : read_corpus()) {
    if (!std::ifstream(f.path)) continue;
    std::string name = "Tokenize/" + f.path.substr(f.path.rfind('/') + 1);
    benchmark::RegisterBenchmark(name.c_str(), tokenize_file, f)->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

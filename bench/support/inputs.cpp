/*
 * Makes the benchmarks' input files and measures memory. The first call for a sample creates the
 * run's folder, then writes a file there whose name holds its size and extension; later calls with
 * the same pair find that file and return its path. The folder lives in a function-local static,
 * so normal exit deletes it with its contents.
 */
#include "support/inputs.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench_support {
namespace fs = std::filesystem;
namespace {

const char* const SAMPLE_C = R"(/* Copyright block comment
 * spanning lines */
#include <stdint.h>
#define LIMIT(x) ((x) > 10 ? 10 : (x))

typedef struct node {
	struct node *next;	/* tab-indented */
	const char *name;
	uint32_t flags;
} node_t;

static int count_nodes(const node_t *n) {
	int c = 0;
	for (; n != NULL; n = n->next) c++;  // walk the list
	return c > 0 ? c : -1;
}
const char *greeting = "hello, \"world\"\n";

)";
// The inner raw string needs its x delimiter: a plain )" would end this outer literal early.
const char* const SAMPLE_CPP = R"(/* Licence block comment
 * spanning lines */
#include <vector>
#define LIMIT(x) ((x) > 10 ? 10 : (x))

namespace store {

template <typename T>
class Node {
 public:
  explicit Node(const T& value) : value_(value) {}
  const T& value() const { return value_; }  // the payload
  std::vector<Node*> children;

 private:
  T value_;
};

static int count(const Node<int>* n) {
  int c = 0;
  for (const Node<int>* k : n->children) c += count(k);
  return c > 0 ? c : -1;
}
const char* greeting = "hello, \"world\"\n";
auto raw = R"x(a raw "string")x";

}  // namespace store

)";

struct RunFolder {
  fs::path path;
  RunFolder() {
    std::string tmpl = (fs::temp_directory_path() / "tessary-bench-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so path is set only afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path = tmpl;
  }
  ~RunFolder() {
    // The error_code overload reports failure without throwing, which would terminate the program
    // in a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
};

}  // namespace

const fs::path& run_folder() {
  static const RunFolder folder;
  return folder.path;
}

fs::path sample_file(std::size_t size, std::string_view extension) {
  const fs::path p = run_folder() / ("big" + std::to_string(size) + std::string(extension));
  if (!fs::exists(p)) {
    const std::string_view sample = extension == ".cpp" ? SAMPLE_CPP : SAMPLE_C;
    std::string text;
    while (text.size() + sample.size() < size) text += sample;
    // The loop's strict < leaves room for the line feed: with a 400-byte sample and size 1000, two
    // copies, 199 spaces and one line feed.
    text.append(size - text.size() - 1, ' ');
    text += '\n';
    std::ofstream(p, std::ios::binary) << text;
  }
  return p;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

double resident_mib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    // Both fields count pages, hence the page-size factor below; an unreadable file gives 0.
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace bench_support

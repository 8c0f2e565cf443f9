// One save, for the tests that run it in a process of its own (under the
// fault injector, or as another user): save_driver TARGET CONTENT_FILE
// writes the bytes of CONTENT_FILE to TARGET and prints "ok" or the error.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "buffer/file_write.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) return 2;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto saved = buffer::write_file_atomically(argv[1], bytes);
  std::fputs(saved ? "ok" : saved.error().c_str(), stdout);
  return saved ? 0 : 1;
}

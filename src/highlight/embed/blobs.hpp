#pragma once
// The generated tables of compressed built-in data (see embed.mjs).

#include <cstddef>
#include <string_view>

namespace highlight::embedded {

struct Blob {
  std::string_view key;        // scope name, or the theme's name
  const unsigned char* data;   // zlib stream; nullptr when absent
  std::size_t size;            // compressed bytes
  std::size_t raw_size;        // bytes once inflated
};

extern const Blob grammars[];  // sorted by key
extern const std::size_t grammar_count;
extern const Blob theme;

}  // namespace highlight::embedded

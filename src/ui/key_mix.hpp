#pragma once
// Keys of what a piece of the screen is drawn from, for term::Frame::reuse.
#include <cstdint>

namespace ui {

// Folds v into the key h; order matters.
inline std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15u;
  return h ^ (h >> 29);
}

}  // namespace ui

#pragma once
// Splitting a rectangle into rows or columns.
//
// Distribution: first every constraint gets its own size (Length(n) or
// Min(n) gets n), in order, each limited to what is still free, so when
// space runs short the later parts shrink first. Whatever is left over is
// shared equally among the Min constraints (earlier ones take the odd
// cells). Without a Min constraint the leftover stays unused at the end.
#include <array>
#include <cstddef>
#include <span>

#include "term/grid.hpp"

namespace term {

struct Constraint {
  enum class Kind { Length, Min };
  Kind kind = Kind::Length;
  int value = 0;
};
constexpr Constraint Length(int n) { return {Constraint::Kind::Length, n}; }
constexpr Constraint Min(int n) { return {Constraint::Kind::Min, n}; }

// Sizes along one axis; `sizes` has one entry per constraint.
void distribute(int total, std::span<const Constraint> constraints, std::span<int> sizes);

// `auto [top, body, bottom] = split_rows(area, {Length(1), Min(1), Length(1)});`
template <std::size_t N>
std::array<Rect, N> split_rows(Rect area, const Constraint (&constraints)[N]) {
  std::array<int, N> sizes{};
  distribute(area.height < 0 ? 0 : area.height, constraints, sizes);
  std::array<Rect, N> out{};
  int y = area.y;
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = {area.x, y, area.width, sizes[i]};
    y += sizes[i];
  }
  return out;
}

template <std::size_t N>
std::array<Rect, N> split_columns(Rect area, const Constraint (&constraints)[N]) {
  std::array<int, N> sizes{};
  distribute(area.width < 0 ? 0 : area.width, constraints, sizes);
  std::array<Rect, N> out{};
  int x = area.x;
  for (std::size_t i = 0; i < N; ++i) {
    out[i] = {x, area.y, sizes[i], area.height};
    x += sizes[i];
  }
  return out;
}

}  // namespace term

/*
 * Computes the sizes for split_rows and split_columns in two passes linked by the remaining
 * `free`.
 */
#include "term/layout.hpp"

#include <algorithm>

namespace term {

void distribute(int total, std::span<const Constraint> constraints, std::span<int> sizes) {
  int free = std::max(total, 0);
  int mins = 0;
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    const int want = std::max(constraints[i].value, 0);
    sizes[i] = std::min(want, free);
    free -= sizes[i];
    if (constraints[i].kind == Constraint::Kind::Min) ++mins;
  }
  // With no Min part the division below would be by zero.
  if (mins == 0 || free == 0) return;
  const int share = free / mins;
  // With 7 cells left and two Min parts, share is 3 and odd 1: they gain 4 and 3.
  int odd = free % mins;
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    if (constraints[i].kind != Constraint::Kind::Min) continue;
    sizes[i] += share + (odd > 0 ? 1 : 0);
    if (odd > 0) --odd;
  }
}

}  // namespace term

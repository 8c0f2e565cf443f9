#pragma once
// A document's lines kept as separate strings, as the line cache reads them.
#include <string>
#include <string_view>
#include <vector>

#include "highlight/line_cache.hpp"

namespace highlight_test {

class VectorLines final : public highlight::LineSource {
 public:
  std::vector<std::string> lines;
  std::size_t line_count() const override { return lines.size(); }
  std::string_view line(std::size_t i) const override { return lines[i]; }
};

}  // namespace highlight_test

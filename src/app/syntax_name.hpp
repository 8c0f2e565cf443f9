#pragma once
// The grammar name for a lower-cased extension, from the process-wide highlighter.
#include <string>
#include <string_view>

namespace app {

std::string syntax_name(std::string_view lowered_extension);

}  // namespace app

#pragma once
// Where the help, the version and "Error: …" go: standard output and
// standard error, byte for byte the same text on every platform.
#include <string_view>

namespace gui {

void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace gui

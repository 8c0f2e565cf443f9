#pragma once
// Where the help, the version and "Error: …" go: standard output and
// standard error, byte for byte the same text on every platform.
#include <string_view>

namespace gui {

void write_stdout(std::string_view text);
void write_stderr(std::string_view text);
// A start-up error: to standard error, and where a windowed program has
// nowhere to write it (started without a console), also in a message box.
void report_error(std::string_view text);

}  // namespace gui

/*
 * Passes each text to C stdio and flushes it at once.
 */
#include "gui/shell/std_output.hpp"

#include <cstdio>

namespace gui {

void write_stdout(std::string_view text) {
  // Written by length: a view need not end in a NUL.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void report_error(std::string_view text) { write_stderr(text); }

}  // namespace gui

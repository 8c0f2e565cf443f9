#pragma once
// The controlling terminal of the process (one per process). Internal to
// term: Terminal is the interface the rest of the program uses.
#include <cstddef>
#include <string_view>

#include "term/terminal.hpp"

namespace term::tty {

// Raw mode, then `enter_bytes` written. From here until leave(), the
// process gives the terminal back (`restore_bytes` and the saved mode)
// before it dies of a signal, an uncaught exception or exit().
Result<void> enter(std::string_view enter_bytes, std::string_view restore_bytes);

// Writes the restore bytes and puts back the saved mode; removes the
// handlers. Does nothing when not entered.
Result<void> leave();

Result<Size> size();
Result<void> write_all(std::string_view bytes);

struct ReadResult {
  std::size_t bytes = 0;  // 0: the time-out passed (or only a resize came)
  bool resized = false;
};
// Waits for input or a size change; `timeout_ms` < 0 waits without limit.
Result<ReadResult> read(char* buffer, std::size_t capacity, int timeout_ms);

}  // namespace term::tty

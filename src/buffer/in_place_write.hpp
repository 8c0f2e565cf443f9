#pragma once
// Rewriting a file through the file itself, for when it cannot be replaced
// by a new one without losing what it is (its access rights, its links, an
// open handle of another program). The old bytes are kept until the new
// ones are on disk and written back when any step fails.
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace buffer {

// The open file as the rewrite uses it; each step reports the system's text.
struct InPlaceFile {
  std::function<std::expected<std::string, std::string>()> read_all;
  std::function<std::expected<void, std::string>(std::uint64_t size)> resize;
  std::function<std::expected<void, std::string>(std::string_view bytes)> write_from_start;
  std::function<std::expected<void, std::string>()> flush;
};

// Makes the file's content `bytes`. A growing file is first extended to the
// new size, so a full disk is met before any old byte is overwritten; on a
// failure after that the old content is put back (and its size) and the
// first error is returned.
std::expected<void, std::string> rewrite_in_place(const InPlaceFile& file, std::string_view bytes);

}  // namespace buffer

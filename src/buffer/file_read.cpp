#include "buffer/file_read.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/errno_text.hpp"
#include "text/utf8.hpp"

namespace buffer {
namespace {

std::unexpected<ReadError> system_error(int err) {
  return std::unexpected(ReadError{ReadError::Kind::System, text::errno_text(err)});
}

std::unexpected<ReadError> error(ReadError::Kind kind, std::string_view text) {
  return std::unexpected(ReadError{kind, std::string(text)});
}

// Makes the pages of `bytes` present in one call. Reading megabytes into
// fresh memory would fault it in a page at a time, which costs more than the
// read itself; memory reused from an earlier allocation is present already.
void prefault(char* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<std::uintptr_t>(bytes) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(bytes) + size) / page * page;
  // Only whole pages inside the block; failing (an older system) costs nothing.
  if (page > 0 && end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)bytes, (void)size;
#endif
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads until the end of the file or until `cap` bytes are in; the caller
// learns from the size whether the file went on past what it may hold.
std::expected<std::string, int> read_at_most(int fd, std::size_t hint, std::size_t cap, std::size_t spare) {
  std::size_t want = std::min(std::max<std::size_t>(hint, 4096), cap);
  std::string data;
  std::size_t used = 0;
  int err = 0;
  bool at_end = false;
  while (!at_end && err == 0 && used < cap) {
    if (data.capacity() < want + spare) data.reserve(want + spare);
    // The spare room stays out of reach of the read and the prefault.
    const std::size_t room = std::min(data.capacity() - spare, cap);
    prefault(data.data() + used, room - used);
    // Read straight into the string's room: no pass to zero it first.
    data.resize_and_overwrite(room, [&](char* p, std::size_t n) {
      while (used < n) {
        const ssize_t got = ::read(fd, p + used, n - used);
        if (got < 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        if (got == 0) {
          at_end = true;
          break;
        }
        used += static_cast<std::size_t>(got);
      }
      return used;
    });
    want = std::min(room * 2, cap);
  }
  if (err != 0) return std::unexpected(err);
  return data;
}

}  // namespace

std::expected<std::string, ReadError> read_text_file(const std::filesystem::path& path, std::uint64_t limit,
                                                     std::size_t spare) {
  // Without O_NONBLOCK, opening a pipe waits for a writer, for good; the
  // type is then checked on what was opened, not on the name, which may
  // have changed in between.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return system_error(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return system_error(errno);
  if (!S_ISREG(st.st_mode)) return error(ReadError::Kind::NotRegular, NOT_REGULAR_TEXT);
  if (static_cast<std::uint64_t>(st.st_size) > limit) return error(ReadError::Kind::TooLarge, TOO_LARGE_TEXT);

  // The size is only a hint (a file may grow, and some report 0): one byte
  // past the limit is read to tell a file of exactly the limit from a larger one.
  const std::size_t cap = static_cast<std::size_t>(limit) + 1;
  auto data = read_at_most(fd.get(), static_cast<std::size_t>(st.st_size) + 1, cap, spare);
  if (!data) return system_error(data.error());
  if (data->size() > limit) return error(ReadError::Kind::TooLarge, TOO_LARGE_TEXT);
  if (!text::is_valid_utf8(*data)) return error(ReadError::Kind::InvalidUtf8, INVALID_UTF8_TEXT);
  return std::move(*data);
}

}  // namespace buffer

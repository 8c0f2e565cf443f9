#include "gui/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/utf8.hpp"

namespace gui {
namespace {

constexpr const char* TOO_LARGE = "arquivo maior que 8 MB";

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::string system_text(int err) { return std::strerror(err); }

std::string not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return system_text(EISDIR);
  if (S_ISFIFO(mode)) return "não é um arquivo comum (é um pipe nomeado)";
  if (S_ISSOCK(mode)) return "não é um arquivo comum (é um socket)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "não é um arquivo comum (é um dispositivo)";
  return "não é um arquivo comum";
}

}  // namespace

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO without a writer (or a device) must not hang
  // the window; fstat on the open descriptor then tells what it is.
  const Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    // A socket cannot be opened at all (ENXIO); say what it is instead.
    const int err = errno;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      return std::unexpected(not_regular(st.st_mode));
    return std::unexpected(system_text(err));
  }
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return std::unexpected(system_text(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected(not_regular(st.st_mode));
  if (static_cast<unsigned long long>(st.st_size) > MAX_FILE_SIZE) return std::unexpected(std::string(TOO_LARGE));

  // One byte past the limit shows a file that grew since fstat.
  std::string data;
  std::size_t used = 0;
  int err = 0;
  data.resize_and_overwrite(static_cast<std::size_t>(st.st_size) + 1, [&](char* p, std::size_t room) {
    while (used < room) {
      const ssize_t n = ::read(file.fd, p + used, room - used);
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      if (n == 0) break;
      used += static_cast<std::size_t>(n);
    }
    return used;
  });
  if (err != 0) return std::unexpected(system_text(err));
  if (used > static_cast<std::size_t>(st.st_size)) {
    // It grew: read on, a bounded amount, to tell whether it is still within the limit.
    while (err == 0 && data.size() <= MAX_FILE_SIZE) {
      const std::size_t old = data.size();
      const std::size_t room = std::min<std::size_t>(MAX_FILE_SIZE + 1 - old, std::max<std::size_t>(old, 65536));
      data.resize_and_overwrite(old + room, [&](char* p, std::size_t) {
        std::size_t got = old;
        for (;;) {
          const ssize_t n = ::read(file.fd, p + got, old + room - got);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) err = errno;
          if (n > 0) got += static_cast<std::size_t>(n);
          break;
        }
        return got;
      });
      if (data.size() == old) break;  // end of file
    }
    if (err != 0) return std::unexpected(system_text(err));
    if (data.size() > MAX_FILE_SIZE) return std::unexpected(std::string(TOO_LARGE));
  }
  if (!text::is_valid_utf8(data)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
  return data;
}

}  // namespace gui

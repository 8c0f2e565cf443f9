#include "buffer/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

namespace buffer {
namespace {

std::unexpected<std::string> os_error(int err) {
  return std::unexpected(std::string(std::strerror(err)));
}

// Follows a chain of symbolic links to the path a write would land on; a
// dangling link yields its (missing) target, which the write then creates.
std::expected<std::filesystem::path, std::string> resolve_links(std::filesystem::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return os_error(errno);
    const std::filesystem::path target(std::string(buf.data(), static_cast<std::size_t>(n)));
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return os_error(ELOOP);
}

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Last resort: overwrite the file itself. Truncating only after the new
// bytes are written keeps as much of the old file as possible for as long
// as possible.
std::expected<void, std::string> write_in_place(const std::filesystem::path& path,
                                                std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  int err = write_all(fd, bytes);
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (err == 0 && regular && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
  if (err == 0 && regular && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) return os_error(err);
  return {};
}

struct Temporary {
  int fd;
  std::string path;
};

// A new file beside the target, created with the default mode (0666 less the
// umask), which is what a brand-new target should get.
std::expected<Temporary, int> create_temporary(const std::filesystem::path& dir,
                                               const std::string& name) {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = (dir / ("." + name + ".tessary-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(seed() ^ ++counter)))
                                 .string();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return Temporary{fd, temp};
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view bytes) {
  auto resolved = resolve_links(path);
  if (!resolved) return std::unexpected(resolved.error());
  const std::filesystem::path& target = *resolved;

  struct stat st;
  std::optional<struct stat> existing;
  if (::stat(target.c_str(), &st) == 0) {
    existing = st;
  } else if (errno != ENOENT) {
    return os_error(errno);
  }
  // A rename would split hard links apart and cannot replace a device or pipe.
  if (existing && (!S_ISREG(existing->st_mode) || existing->st_nlink > 1)) {
    return write_in_place(target, bytes);
  }

  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  auto created = create_temporary(dir, target.filename().string());
  if (!created) {
    // A folder we may not create files in: the file itself may still be writable.
    if (created.error() == EACCES || created.error() == EPERM) return write_in_place(target, bytes);
    return os_error(created.error());
  }
  const auto& [fd, temp] = *created;

  int err = write_all(fd, bytes);
  if (err == 0 && existing) {
    // Keep the owner when we may (as root); otherwise the new file is ours.
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd, existing->st_uid, existing->st_gid);
    }
    if (::fchmod(fd, existing->st_mode & 07777) != 0) err = errno;
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return os_error(err);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // E.g. a sticky folder where the target belongs to someone else.
    ::unlink(temp.c_str());
    return write_in_place(target, bytes);
  }
  // Make the rename itself durable; failing here does not undo a good write.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace buffer

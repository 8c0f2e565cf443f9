#include "buffer/file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/system_error.hpp"

namespace buffer {
namespace {

std::unexpected<std::string> os_error(int err) {
  return std::unexpected(text::system_error_text(err));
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
  // Not waiting for a pipe's reader: saving must not hang the program.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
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

// The names of a file's extended attributes, listed by `list` (listxattr or
// flistxattr), or nullopt when they cannot be read. A file system without
// them has none.
template <typename List>
std::optional<std::vector<std::string>> attribute_names(const List& list) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>{}) : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    const ssize_t got = list(names.data(), names.size());
    if (got < 0) {
      if (errno == ERANGE) continue;  // grew in between
      return std::nullopt;
    }
    names.resize(static_cast<std::size_t>(got));
    std::vector<std::string> out;
    for (std::size_t at = 0; at < names.size();) {
      const std::size_t end = names.find('\0', at);
      out.emplace_back(names, at, end - at);
      at = end + 1;
    }
    return out;
  }
  return std::nullopt;
}

// One attribute's value, read by `get` (getxattr or fgetxattr).
template <typename Get>
std::optional<std::string> attribute_value(const Get& get, const std::string& name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = get(name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = get(name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
  return std::nullopt;
}

// Gives the replacement `fd` the extended attributes of `target`, and only
// those. False when that cannot be done.
bool copy_attributes(int fd, const std::filesystem::path& target) {
  const auto wanted = attribute_names([&](char* b, std::size_t n) { return ::listxattr(target.c_str(), b, n); });
  const auto present = attribute_names([&](char* b, std::size_t n) { return ::flistxattr(fd, b, n); });
  if (!wanted || !present) return false;
  const auto get_old = [&](const char* name, char* b, std::size_t n) { return ::getxattr(target.c_str(), name, b, n); };
  const auto get_new = [&](const char* name, char* b, std::size_t n) { return ::fgetxattr(fd, name, b, n); };
  for (const std::string& name : *present) {
    if (std::find(wanted->begin(), wanted->end(), name) == wanted->end() && ::fremovexattr(fd, name.c_str()) != 0)
      return false;
  }
  for (const std::string& name : *wanted) {
    const auto value = attribute_value(get_old, name);
    if (!value) return false;
    // Some (a security label) are set by the system and may not be written
    // by us; when they already agree there is nothing to do.
    if (attribute_value(get_new, name) == value) continue;
    if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

// Gives the replacement `fd` the owner, group, mode and extended attributes
// of the file it replaces. False when any of them cannot be kept: the file
// is then rewritten in place, rather than change who owns it.
bool keep_identity(int fd, const std::filesystem::path& target, const struct stat& old) {
  struct stat mine;
  if (::fstat(fd, &mine) != 0) return false;
  if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
    const uid_t uid = mine.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, uid, old.st_gid) != 0) return false;
  }
  // After the owner: a change of owner clears the set-id bits.
  if (::fchmod(fd, old.st_mode & 07777) != 0) return false;
  if (!copy_attributes(fd, target)) return false;
  // A set-group-id bit for a group we are not in is dropped silently.
  return ::fstat(fd, &mine) == 0 && (mine.st_mode & 07777) == (old.st_mode & 07777);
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
  if (existing) {
    // The file itself must be writable, as it would be for an in-place
    // write: a rename only asks for a writable folder, which would let a
    // save replace a read-only file. Opening for writing without truncating
    // asks the system exactly that, access lists and read-only mounts included.
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return os_error(errno);
    ::close(probe);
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

  if (existing && !keep_identity(fd, target, *existing)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return write_in_place(target, bytes);
  }
  int err = write_all(fd, bytes);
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

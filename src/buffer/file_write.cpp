#include "buffer/file_write.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "buffer/file_read.hpp"
#include "text/errno_text.hpp"

namespace buffer {
namespace {

std::unexpected<std::string> os_error(int err) {
  return std::unexpected(text::errno_text(err));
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

int write_all_at(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += n;
  }
  return 0;
}

// Past the file-size limit (ulimit -f) a write would raise SIGXFSZ, which
// ends a program that does not ignore it, after writing up to the limit.
bool over_size_limit(std::size_t size) {
  rlimit limit;
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur;
}

// The first `size` bytes of the file, to put back if the write fails; nullopt
// when they are too many to hold (the write then goes ahead without them).
std::expected<std::optional<std::string>, int> read_old_bytes(int fd, std::size_t size) {
  std::string old;
  try {
    old.resize(size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, old.data() + got, size - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    if (n == 0) break;  // cut short meanwhile: what is there is what was there
    got += static_cast<std::size_t>(n);
  }
  old.resize(got);
  return std::optional<std::string>(std::move(old));
}

// Makes room for `size` bytes before any byte changes, so that a full disk
// or a quota fails here. The file may grow to that size (with zeros).
int reserve(int fd, std::size_t size) {
  int err;
  do err = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
  while (err == EINTR);
  return err;
}

// Puts the file behind `fd` back as `old` described it: its bytes (when
// `rewrite`, from `bytes`), its size and its times, and flushes that.
bool put_back(int fd, const struct stat& old, const std::string* bytes, bool rewrite) {
  if (rewrite && (bytes == nullptr || write_all_at(fd, *bytes, 0) != 0)) return false;
  if (::ftruncate(fd, old.st_size) != 0 || ::fsync(fd) != 0) return false;
  // So that the file does not look changed by someone else; only its owner
  // may set the times, and nothing depends on it.
  const timespec times[2] = {old.st_atim, old.st_mtim};
  (void)::futimens(fd, times);
  return true;
}

// Where a rename cannot be used: the file itself is overwritten, with the
// old bytes kept in memory until the new ones are on disk.
std::expected<void, std::string> write_in_place(const std::filesystem::path& path,
                                                std::string_view bytes) {
  // Not waiting for a pipe's reader: saving must not hang the program. A file
  // we may write but not read is overwritten without a copy to put back.
  bool readable = true;
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return os_error(errno);
  struct stat st;
  std::optional<std::string> old;
  int err = ::fstat(fd, &st) != 0 ? errno : 0;
  if (err == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::string(NOT_REGULAR_TEXT));
  }
  if (err == 0 && readable) {
    auto read = read_old_bytes(fd, static_cast<std::size_t>(st.st_size));
    if (read) old = std::move(*read);
    else err = read.error();
  }
  // A second descriptor to put the old bytes back through if closing the
  // first one reports an error.
  const int keep = err == 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (err == 0 && keep < 0) err = errno;
  if (err != 0) {
    ::close(fd);
    return os_error(err);
  }

  const auto new_size = static_cast<off_t>(bytes.size());
  bool rewritten = false;
  if (new_size > st.st_size) err = reserve(fd, bytes.size());
  if (err == 0) {
    rewritten = true;
    err = write_all_at(fd, bytes, 0);
  }
  if (err == 0 && new_size < st.st_size && ::ftruncate(fd, new_size) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) {
    ::close(keep);
    return {};
  }
  const bool restored = put_back(keep, st, old ? &*old : nullptr, rewritten);
  ::close(keep);
  if (!restored) return std::unexpected(text::errno_text(err) + " — " + std::string(NOT_RESTORED_TEXT));
  return os_error(err);
}

struct Temporary {
  int fd;
  std::string path;
};

// "." + name + ".tessary-PID-RANDOM", with the name cut (on a character
// boundary) so that the whole stays within the folder's limit on names.
std::string temporary_name(const std::filesystem::path& dir, const std::string& name, unsigned random) {
  long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  if (limit <= 0 || limit > NAME_MAX) limit = NAME_MAX;
  const std::string suffix = ".tessary-" + std::to_string(::getpid()) + "-" + std::to_string(random);
  std::size_t keep = std::min(name.size(), static_cast<std::size_t>(limit) - 1 - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::string out = ".";
  out.append(name, 0, keep);
  out += suffix;
  return out;
}

// A new file beside the target. One that will replace an existing file is
// its owner's alone until it is given that file's mode; a brand-new target
// gets what any new file gets (0666 less the umask, or the folder's default
// access list).
std::expected<Temporary, int> create_temporary(const std::filesystem::path& dir, const std::string& name,
                                               bool replaces) {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = (dir / temporary_name(dir, name, seed() ^ ++counter)).string();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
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
  if (over_size_limit(bytes.size())) return os_error(EFBIG);

  struct stat st;
  std::optional<struct stat> existing;
  if (::stat(target.c_str(), &st) == 0) {
    existing = st;
  } else if (errno != ENOENT) {
    return os_error(errno);
  }
  // A device or pipe would swallow the text while the save says it is
  // saved; a folder cannot be replaced by a file.
  if (existing && !S_ISREG(existing->st_mode)) return std::unexpected(std::string(NOT_REGULAR_TEXT));
  if (existing) {
    // The file itself must be writable, as it would be for an in-place
    // write: a rename only asks for a writable folder, which would let a
    // save replace a read-only file. Opening for writing without truncating
    // asks the system exactly that, access lists and read-only mounts included.
    const int probe = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe < 0) return os_error(errno);
    ::close(probe);
  }
  // A rename would split hard links apart.
  if (existing && existing->st_nlink > 1) return write_in_place(target, bytes);

  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  auto created = create_temporary(dir, target.filename().string(), existing.has_value());
  if (!created) {
    // A folder we may not create files in: the file itself may still be writable.
    if (existing && (created.error() == EACCES || created.error() == EPERM)) return write_in_place(target, bytes);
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
    err = errno;
    ::unlink(temp.c_str());
    if (existing) return write_in_place(target, bytes);
    return os_error(err);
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

// A fault injector for the save tests, loaded with LD_PRELOAD into a process
// that saves: it makes one kind of system call fail on files under a given
// folder, the way a full disk or a failing device would, and passes every
// other call through.
//
//   FAULT_DIR   the folder (absolute); calls on anything outside it are untouched
//   FAULT_CALL  write (write, pwrite), fsync (fsync, fdatasync), ftruncate,
//               fallocate (fallocate, posix_fallocate), rename or close
//   FAULT_AT    N: the Nth call of that kind under the folder fails (1 = the first)
//   FAULT_HOW   once (default): only that call fails; half: that write stores
//               half of its bytes before it fails, as a filling disk does;
//               always: that call and every later one fail
//   FAULT_LOG   a file that gets a line "fired" when a call was failed, and
//               "create MODE" (octal) for each file created under the folder
//
// A failed write or fallocate reports ENOSPC, anything else EIO. A failed
// close still closes, as the system's close does.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

enum class How { Once, Half, Always };

struct Config {
  std::string dir;
  std::string call;
  long at = 0;
  How how = How::Once;
  std::string log;
  long seen = 0;  // calls of the chosen kind under the folder so far
};

const char* env(const char* name) {
  const char* v = ::getenv(name);
  return v ? v : "";
}

Config& config() {
  static Config c = [] {
    Config c;
    c.dir = env("FAULT_DIR");
    while (c.dir.size() > 1 && c.dir.back() == '/') c.dir.pop_back();
    c.call = env("FAULT_CALL");
    c.at = ::atol(env("FAULT_AT"));
    const std::string how = env("FAULT_HOW");
    c.how = how == "half" ? How::Half : how == "always" ? How::Always : How::Once;
    c.log = env("FAULT_LOG");
    return c;
  }();
  return c;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using FdFn = int (*)(int);
using TruncateFn = int (*)(int, off_t);
using PosixFallocateFn = int (*)(int, off_t, off_t);
using FallocateFn = int (*)(int, int, off_t, off_t);
using RenameFn = int (*)(const char*, const char*);

bool under(std::string path) {
  const Config& c = config();
  if (c.dir.empty()) return false;
  if (!path.empty() && path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return false;
    path = std::string(cwd) + "/" + path;
  }
  return path == c.dir || path.compare(0, c.dir.size() + 1, c.dir + "/") == 0;
}

bool fd_under(int fd) {
  char link[64];
  char target[PATH_MAX];
  ::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  return under(std::string(target, static_cast<std::size_t>(n)));
}

void log_line(const std::string& line) {
  const Config& c = config();
  if (c.log.empty()) return;
  static const auto real_open = next<OpenFn>("open");
  static const auto real_write = next<WriteFn>("write");
  static const auto real_close = next<FdFn>("close");
  const int fd = real_open(c.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string text = line + "\n";
  (void)real_write(fd, text.data(), text.size());
  real_close(fd);
}

// Counts a call of `kind` on a file under the folder; true when it must fail.
bool fails(const char* kind, bool is_under) {
  Config& c = config();
  if (!is_under || c.call != kind) return false;
  ++c.seen;
  const bool fail = c.how == How::Always ? c.seen >= c.at : c.seen == c.at;
  if (fail) log_line("fired");
  return fail;
}

bool half() { return config().how == How::Half; }

int fail_with(int err) {
  errno = err;
  return -1;
}

void log_create(const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) && under(path)) {
    char text[32];
    ::snprintf(text, sizeof text, "create %o", static_cast<unsigned>(mode));
    log_line(text);
  }
}

mode_t mode_arg(int flags, va_list args) {
  return (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static const auto real = next<OpenFn>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_arg(flags, args);
  va_end(args);
  log_create(path, flags, mode);
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static const auto real = next<OpenFn>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_arg(flags, args);
  va_end(args);
  log_create(path, flags, mode);
  return real(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  static const auto real = next<OpenatFn>("openat");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_arg(flags, args);
  va_end(args);
  if (dirfd == AT_FDCWD || path[0] == '/') log_create(path, flags, mode);
  return real(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* bytes, size_t n) {
  static const auto real = next<WriteFn>("write");
  if (fails("write", fd_under(fd))) {
    if (half()) (void)real(fd, bytes, n / 2);
    return fail_with(ENOSPC);
  }
  return real(fd, bytes, n);
}

ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
  static const auto real = next<PwriteFn>("pwrite");
  if (fails("write", fd_under(fd))) {
    if (half()) (void)real(fd, bytes, n / 2, at);
    return fail_with(ENOSPC);
  }
  return real(fd, bytes, n, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t at) { return pwrite(fd, bytes, n, at); }

int fsync(int fd) {
  static const auto real = next<FdFn>("fsync");
  if (fails("fsync", fd_under(fd))) return fail_with(EIO);
  return real(fd);
}

int fdatasync(int fd) {
  static const auto real = next<FdFn>("fdatasync");
  if (fails("fsync", fd_under(fd))) return fail_with(EIO);
  return real(fd);
}

int ftruncate(int fd, off_t size) {
  static const auto real = next<TruncateFn>("ftruncate");
  if (fails("ftruncate", fd_under(fd))) return fail_with(EIO);
  return real(fd, size);
}

int ftruncate64(int fd, off_t size) { return ftruncate(fd, size); }

int posix_fallocate(int fd, off_t at, off_t n) {
  static const auto real = next<PosixFallocateFn>("posix_fallocate");
  if (fails("fallocate", fd_under(fd))) return ENOSPC;
  return real(fd, at, n);
}

int posix_fallocate64(int fd, off_t at, off_t n) { return posix_fallocate(fd, at, n); }

int fallocate(int fd, int mode, off_t at, off_t n) {
  static const auto real = next<FallocateFn>("fallocate");
  if (fails("fallocate", fd_under(fd))) return fail_with(ENOSPC);
  return real(fd, mode, at, n);
}

int fallocate64(int fd, int mode, off_t at, off_t n) { return fallocate(fd, mode, at, n); }

int rename(const char* from, const char* to) {
  static const auto real = next<RenameFn>("rename");
  if (fails("rename", under(from) || under(to))) return fail_with(EIO);
  return real(from, to);
}

int close(int fd) {
  static const auto real = next<FdFn>("close");
  const bool fail = fails("close", fd_under(fd));
  const int result = real(fd);
  return fail ? fail_with(EIO) : result;
}

}  // extern "C"

// The controlling terminal on POSIX systems: termios raw mode, SIGWINCH
// taken only while waiting for input, restoring the terminal on every way
// out, and giving it back while the job is stopped (SIGTSTP, SIGCONT).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "term/tty.hpp"

namespace term::tty {
namespace {

// Everything a signal handler touches is set up before the handlers are
// installed and only read by them.
int g_in = -1;
int g_out = -1;
bool g_own_in = false;  // g_in was opened here (/dev/tty)
termios g_saved{};
termios g_raw{};
volatile sig_atomic_t g_entered = 0;
std::array<char, 256> g_restore{};
std::size_t g_restore_len = 0;
std::array<char, 256> g_enter{};
std::size_t g_enter_len = 0;
// SIGWINCH, SIGTSTP and SIGCONT stay blocked except inside the input wait
// (ppoll), so each either ends the wait or is pending when it starts: one
// descriptor to wait on, no signal slips in between checking the flags and
// waiting, and a stop never cuts a frame's bytes in half.
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop_asked = 0;
volatile sig_atomic_t g_continued = 0;
sigset_t g_old_mask{};
sigset_t g_wait_mask{};

constexpr std::array<int, 10> DEADLY = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                        SIGABRT, SIGBUS, SIGFPE, SIGILL,  SIGPIPE};
std::array<struct sigaction, DEADLY.size()> g_old_deadly{};
struct sigaction g_old_winch{};
struct sigaction g_old_tstp{};
struct sigaction g_old_cont{};
bool g_tstp_taken = false;  // SIGTSTP was not ignored when we started
std::terminate_handler g_old_terminate = nullptr;
bool g_atexit_registered = false;

std::string errno_message(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Async-signal-safe: write(2) and tcsetattr(3) only.
void restore_now() {
  if (!g_entered) return;
  g_entered = 0;
  std::size_t done = 0;
  while (done < g_restore_len) {
    const ssize_t n = ::write(g_out, g_restore.data() + done, g_restore_len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::tcsetattr(g_in, TCSANOW, &g_saved);
}

void on_deadly_signal(int sig) {
  const int saved_errno = errno;
  restore_now();
  // The handler was installed with SA_RESETHAND, so the default action is
  // back; the signal is blocked until we return, then it ends the process
  // and the exit status still names it.
  ::raise(sig);
  errno = saved_errno;
}

void on_winch(int) { g_resized = 1; }
void on_tstp(int) { g_stop_asked = 1; }
void on_cont(int) { g_continued = 1; }

sigset_t job_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGWINCH);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  return set;
}

void on_terminate() {
  restore_now();
  if (g_old_terminate) g_old_terminate();  // prints the exception, on the normal screen now
  std::abort();
}

void on_exit() { restore_now(); }

void install_handlers() {
  g_resized = 0;
  struct sigaction sa{};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_deadly_signal;
  sa.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < DEADLY.size(); ++i) {
    struct sigaction old{};
    ::sigaction(DEADLY[i], nullptr, &old);
    g_old_deadly[i] = old;
    // A signal the parent told us to ignore stays ignored (nohup, SIGPIPE).
    if (old.sa_handler == SIG_IGN) continue;
    ::sigaction(DEADLY[i], &sa, nullptr);
  }
  g_stop_asked = 0;
  g_continued = 0;
  const sigset_t job = job_signals();
  ::sigprocmask(SIG_BLOCK, &job, &g_old_mask);
  g_wait_mask = g_old_mask;
  sigdelset(&g_wait_mask, SIGWINCH);
  sigdelset(&g_wait_mask, SIGTSTP);
  sigdelset(&g_wait_mask, SIGCONT);
  struct sigaction flag{};
  sigemptyset(&flag.sa_mask);
  flag.sa_flags = SA_RESTART;
  flag.sa_handler = on_winch;
  ::sigaction(SIGWINCH, &flag, &g_old_winch);
  // A shell without job control may have told us to ignore SIGTSTP: then
  // there is no one to continue us, and it stays ignored.
  ::sigaction(SIGTSTP, nullptr, &g_old_tstp);
  g_tstp_taken = g_old_tstp.sa_handler != SIG_IGN;
  if (g_tstp_taken) {
    flag.sa_handler = on_tstp;
    ::sigaction(SIGTSTP, &flag, nullptr);
  }
  flag.sa_handler = on_cont;
  ::sigaction(SIGCONT, &flag, &g_old_cont);
  g_old_terminate = std::set_terminate(on_terminate);
  if (!g_atexit_registered) g_atexit_registered = std::atexit(on_exit) == 0;
}

void remove_handlers() {
  for (std::size_t i = 0; i < DEADLY.size(); ++i) ::sigaction(DEADLY[i], &g_old_deadly[i], nullptr);
  ::sigaction(SIGWINCH, &g_old_winch, nullptr);
  ::sigaction(SIGTSTP, &g_old_tstp, nullptr);
  ::sigaction(SIGCONT, &g_old_cont, nullptr);
  ::sigprocmask(SIG_SETMASK, &g_old_mask, nullptr);
  std::set_terminate(g_old_terminate);
}

void write_raw(const char* data, std::size_t len) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t n = ::write(g_out, data + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Asked to stop (kill -TSTP, or a shell's job control): the terminal goes
// back to the shell as leave() gives it, the process stops as SIGTSTP's
// default action would stop it, and takes the terminal again once continued.
void stop_here() {
  write_raw(g_restore.data(), g_restore_len);
  ::tcsetattr(g_in, TCSADRAIN, &g_saved);
  struct sigaction dfl{};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  struct sigaction mine{};
  ::sigaction(SIGTSTP, &dfl, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::raise(SIGTSTP);  // pending while blocked; taken, and the process stopped, on the next line
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  // The SIGCONT that woke us is pending (blocked); it is this very continue.
  sigset_t cont;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  const timespec now{0, 0};
  while (::sigtimedwait(&cont, nullptr, &now) == SIGCONT) {
  }
  g_continued = 1;
}

// Continued (after our own stop, or after SIGSTOP from outside): raw mode,
// the alternate screen and the key and paste modes again. The shell may
// have changed the mode meanwhile, so it is read afresh for the next restore.
void take_back() {
  termios now{};
  if (::tcgetattr(g_in, &now) == 0 && (now.c_lflag & ICANON)) g_saved = now;
  // TCSANOW: keys typed right after `fg` are kept, not flushed.
  ::tcsetattr(g_in, TCSANOW, &g_raw);
  write_raw(g_enter.data(), g_enter_len);
}

void close_fds() {
  if (g_own_in) ::close(g_in);
  g_own_in = false;
  g_in = g_out = -1;
}

}  // namespace

Result<void> enter(std::string_view enter_bytes, std::string_view restore_bytes) {
  if (g_entered) return std::unexpected("terminal: already in use");
  if (restore_bytes.size() > g_restore.size() || enter_bytes.size() > g_enter.size())
    return std::unexpected("terminal: escape sequence too long");
  if (!::isatty(STDOUT_FILENO)) return std::unexpected("terminal: standard output is not a terminal");
  g_out = STDOUT_FILENO;
  g_in = STDIN_FILENO;
  if (!::isatty(g_in)) {
    g_in = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (g_in < 0) {
      const auto msg = errno_message("open /dev/tty");
      g_out = -1;
      return std::unexpected(msg);
    }
    g_own_in = true;
  }
  if (::tcgetattr(g_in, &g_saved) != 0) {
    const auto msg = errno_message("terminal mode");
    close_fds();
    return std::unexpected(msg);
  }
  std::memcpy(g_restore.data(), restore_bytes.data(), restore_bytes.size());
  g_restore_len = restore_bytes.size();
  std::memcpy(g_enter.data(), enter_bytes.data(), enter_bytes.size());
  g_enter_len = enter_bytes.size();

  g_raw = g_saved;
  ::cfmakeraw(&g_raw);
  g_raw.c_cc[VMIN] = 1;
  g_raw.c_cc[VTIME] = 0;
  install_handlers();
  if (::tcsetattr(g_in, TCSAFLUSH, &g_raw) != 0) {
    const auto msg = errno_message("raw mode");
    remove_handlers();
    close_fds();
    return std::unexpected(msg);
  }
  g_entered = 1;
  if (auto w = write_all(enter_bytes); !w) {
    (void)leave();
    return w;
  }
  return {};
}

Result<void> leave() {
  if (!g_entered) return {};
  g_entered = 0;
  auto written = write_all(std::string_view(g_restore.data(), g_restore_len));
  const bool mode_ok = ::tcsetattr(g_in, TCSADRAIN, &g_saved) == 0;
  const auto mode_msg = mode_ok ? std::string() : errno_message("restore terminal mode");
  remove_handlers();
  close_fds();
  if (!written) return written;
  if (!mode_ok) return std::unexpected(mode_msg);
  return {};
}

Result<Size> size() {
  winsize ws{};
  const int fd = g_out >= 0 ? g_out : STDOUT_FILENO;
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return std::unexpected(errno_message("terminal size"));
  return Size{ws.ws_col, ws.ws_row};
}

Result<void> write_all(std::string_view bytes) {
  const int fd = g_out >= 0 ? g_out : STDOUT_FILENO;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_message("write to terminal"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<ReadResult> read(char* buffer, std::size_t capacity, int timeout_ms) {
  if (!g_entered) return std::unexpected("terminal: not entered");
  const timespec timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  for (;;) {
    pollfd fd{g_in, POLLIN, 0};
    const int ready = ::ppoll(&fd, 1, timeout_ms < 0 ? nullptr : &timeout, &g_wait_mask);
    if (ready < 0 && errno != EINTR) return std::unexpected(errno_message("wait for terminal input"));
    ReadResult r;
    if (g_resized) {
      g_resized = 0;
      r.resized = true;
    }
    if (g_stop_asked) {
      g_stop_asked = 0;
      stop_here();
    }
    if (g_continued) {
      g_continued = 0;
      take_back();
      // The screen was the shell's meanwhile (and may have a new size):
      // reported as a resize, which makes the next frame paint every cell.
      r.resized = true;
      return r;
    }
    if (ready < 0) {
      if (r.resized) return r;
      continue;  // another signal: wait again
    }
    if (ready > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(g_in, buffer, capacity);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        if (r.resized) return r;
        continue;
      }
      if (n < 0) return std::unexpected(errno_message("read from terminal"));
      if (n == 0) return std::unexpected("read from terminal: end of input");
      r.bytes = static_cast<std::size_t>(n);
    }
    return r;
  }
}

}  // namespace term::tty

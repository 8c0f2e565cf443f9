// The real terminal code on a pseudo-terminal: the child process takes the
// terminal, then ends in some way; the parent reads everything it wrote and
// checks that the terminal was given back first.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "term/terminal.hpp"
#include "term/widgets.hpp"

namespace term {
namespace {

constexpr std::string_view ALT_SCREEN_ON = "\x1b[?1049h";
constexpr std::string_view ALT_SCREEN_OFF = "\x1b[?1049l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
constexpr std::string_view KEYBOARD_POP = "\x1b[<u";
constexpr std::string_view PASTE_ON = "\x1b[?2004h";
constexpr std::string_view PASTE_OFF = "\x1b[?2004l";

struct PtyRun {
  std::string output;  // everything the child wrote to the terminal
  int status = 0;
  termios mode_after{};
};

void draw_something(Terminal& t) {
  (void)t.draw([](Frame& f) {
    draw_text_line(f.grid(), f.area(), "drawn", Style{}.with_bold());
    f.set_cursor({1, 1});
  });
}

// Runs `child` on a fresh pseudo-terminal; `parent` may talk to it through
// the master side meanwhile.
PtyRun run_on_pty(const std::function<void()>& child, const std::function<void(int master)>& parent = {}) {
  int master = -1;
  winsize ws{};
  ws.ws_col = 40;
  ws.ws_row = 10;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    child();
    _exit(0);
  }
  PtyRun run;
  if (pid < 0) {
    ADD_FAILURE() << "forkpty failed";
    return run;
  }
  if (parent) parent(master);
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) run.output.append(buf, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the child side is closed
  }
  waitpid(pid, &run.status, 0);
  tcgetattr(master, &run.mode_after);
  close(master);
  return run;
}

TEST(TermTty, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* name;
    std::function<void(Terminal&)> end;
    int signal;     // the child dies of this signal, or
    int exit_code;  // exits with this code
    const char* stderr_text;
  };
  const std::vector<Case> cases = {
      {"leave", [](Terminal& t) { (void)t.leave(); std::_Exit(0); }, 0, 0, nullptr},
      {"error path: the handle is dropped", [](Terminal&) {}, 0, 3, nullptr},
      {"exit() while running", [](Terminal&) { std::exit(4); }, 0, 4, nullptr},
      {"SIGTERM", [](Terminal&) { raise(SIGTERM); }, SIGTERM, 0, nullptr},
      {"SIGHUP", [](Terminal&) { raise(SIGHUP); }, SIGHUP, 0, nullptr},
      {"SIGINT as a signal", [](Terminal&) { raise(SIGINT); }, SIGINT, 0, nullptr},
      {"SIGSEGV", [](Terminal&) { raise(SIGSEGV); }, SIGSEGV, 0, nullptr},
      {"SIGBUS", [](Terminal&) { raise(SIGBUS); }, SIGBUS, 0, nullptr},
      {"SIGFPE", [](Terminal&) { raise(SIGFPE); }, SIGFPE, 0, nullptr},
      {"SIGILL", [](Terminal&) { raise(SIGILL); }, SIGILL, 0, nullptr},
      {"abort", [](Terminal&) { std::abort(); }, SIGABRT, 0, nullptr},
      // On a thread of its own, so that no test framework catches it.
      {"uncaught exception",
       [](Terminal&) { std::thread([] { throw std::runtime_error("boom-42"); }).join(); }, SIGABRT, 0, "boom-42"},
  };
  for (const Case& c : cases) {
    const PtyRun run = run_on_pty([&] {
      {
        auto t = Terminal::enter();
        if (!t) std::_Exit(90);
        draw_something(*t);
        c.end(*t);
      }
      std::_Exit(3);
    });
    const std::string& out = run.output;
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal) << c.name << " status " << run.status;
    } else {
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == c.exit_code) << c.name << " status " << run.status;
    }
    const auto on = out.find(ALT_SCREEN_ON);
    const auto drawn = out.find("drawn");
    const auto off = out.rfind(ALT_SCREEN_OFF);
    ASSERT_NE(on, std::string::npos) << c.name;
    ASSERT_NE(drawn, std::string::npos) << c.name;
    ASSERT_NE(off, std::string::npos) << c.name;
    EXPECT_LT(on, drawn);
    EXPECT_LT(drawn, off) << c.name;
    EXPECT_NE(out.find(SHOW_CURSOR, off), std::string::npos) << c.name;
    EXPECT_LT(out.find(KEYBOARD_POP, drawn), off) << c.name;
    EXPECT_LT(out.find(PASTE_ON), drawn) << c.name;
    EXPECT_LT(out.find(PASTE_OFF, drawn), off) << c.name;
    EXPECT_TRUE((run.mode_after.c_lflag & ICANON) && (run.mode_after.c_lflag & ECHO)) << c.name << ": still raw";
    if (c.stderr_text) {
      const auto message = out.find(c.stderr_text);
      EXPECT_NE(message, std::string::npos) << c.name;
      EXPECT_GT(message, off) << c.name << ": message printed before the terminal was restored";
    }
  }
}

// Keys, the lone-Escape time-out and a resize, read through read_event.
TEST(TermTty, ReadEventDeliversKeysEscapeAndResize) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const PtyRun run = run_on_pty(
      [&] {
        close(report[0]);
        auto t = Terminal::enter();
        if (!t) std::_Exit(90);
        std::string log;
        for (int handled = 0;; ++handled) {
          // One more '@' on the screen tells the parent that every event so
          // far was read (the frame diff writes only the new one).
          (void)t->draw([&](Frame& f) { draw_text_line(f.grid(), f.area(), std::string(handled + 1, '@'), {}); });
          auto e = t->read_event();
          if (!e) std::_Exit(91);
          if (const auto* r = std::get_if<Resize>(&*e)) {
            log += "resize " + std::to_string(r->width) + "x" + std::to_string(r->height) + ";";
          } else if (const auto* k = std::get_if<KeyEvent>(&*e)) {
            log += "key " + std::to_string(static_cast<int>(k->code.name)) + " " + std::to_string(k->code.ch) + " " +
                   std::to_string(static_cast<int>(k->mods)) + ";";
            if (k->code == Key::character('q')) break;
          }
        }
        (void)t->leave();
        [[maybe_unused]] auto n = write(report[1], log.data(), log.size());
        std::_Exit(0);
      },
      [&](int master) {
        close(report[1]);
        // Each step waits until the child has read everything before it,
        // so a lone ESC is never merged with the next key by a slow machine.
        std::size_t marks = 0, events = 0;
        auto wait_for_child = [&] {
          ++events;
          char buf[1024];
          while (marks < events) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1) return;  // the child is stuck: let the checks below fail
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            marks += static_cast<std::size_t>(std::count(buf, buf + n, '@'));
          }
        };
        auto send = [&](std::string_view bytes) {
          wait_for_child();
          [[maybe_unused]] auto n = write(master, bytes.data(), bytes.size());
        };
        send("a");
        send("\x1b");       // alone: Escape once the short wait is over
        send("x");          // not Alt+x
        send("\x1b[1;5A");  // Ctrl+Up
        wait_for_child();
        winsize ws{};
        ws.ws_col = 50;
        ws.ws_row = 12;
        ioctl(master, TIOCSWINSZ, &ws);
        send("q");
      });
  close(report[1]);
  std::string log;
  char buf[512];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  const std::string want = "key 0 97 0;key 5 0 0;key 0 120 0;key 8 0 4;resize 50x12;key 0 113 0;";
  EXPECT_EQ(log, want);
}

// Stopped and continued, the terminal is given back and taken again, and
// the next event is a resize so that the caller repaints. Here the child
// leads an orphaned process group, where the kernel drops the stop itself
// (no shell could continue it); the giving back and taking again still
// show, and SIGSTOP from outside stops it for real.
TEST(TermTty, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  termios while_stopped{};
  std::string before_stop;
  const PtyRun run = run_on_pty(
      [&] {
        close(report[0]);
        auto t = Terminal::enter();
        if (!t) std::_Exit(90);
        std::string log;
        for (int handled = 0;; ++handled) {
          (void)t->draw([&](Frame& f) { draw_text_line(f.grid(), f.area(), std::string(handled + 1, '@'), {}); });
          auto e = t->read_event();
          if (!e) std::_Exit(91);
          if (std::holds_alternative<Resize>(*e)) log += "resize;";
          if (const auto* k = std::get_if<KeyEvent>(&*e); k && k->code == Key::character('q')) break;
        }
        (void)t->leave();
        [[maybe_unused]] auto n = write(report[1], log.data(), log.size());
        std::_Exit(0);
      },
      [&](int master) {
        close(report[1]);
        std::string seen;
        // Reads until `done` holds of what was read (or five quiet seconds pass).
        auto read_while_not = [&](const std::function<bool()>& done) {
          char buf[1024];
          while (!done()) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 5000) != 1) return;
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) return;
            seen.append(buf, static_cast<std::size_t>(n));
          }
        };
        auto read_until = [&](std::string_view what) {
          read_while_not([&] { return seen.find(what) != std::string::npos; });
        };
        // Each frame adds one '@' (the diff writes only the new one).
        auto read_marks = [&](std::ptrdiff_t marks) {
          read_while_not([&] { return std::count(seen.begin(), seen.end(), '@') >= marks; });
        };
        read_until("@");
        const pid_t child = tcgetpgrp(master);
        kill(child, SIGTSTP);
        // Given back (the stop itself is dropped), then taken again.
        read_until(ALT_SCREEN_OFF);
        read_until(ALT_SCREEN_ON);
        before_stop = seen;
        read_marks(2);
        seen.clear();
        kill(child, SIGSTOP);
        int status = 0;
        waitpid(child, &status, WUNTRACED);
        EXPECT_TRUE(WIFSTOPPED(status));
        kill(child, SIGCONT);
        read_marks(1);
        tcgetattr(master, &while_stopped);
        // The carriage return ends the line should the mode have stayed cooked.
        [[maybe_unused]] auto n = write(master, "q\r", 2);
        before_stop += seen;
      });
  close(report[1]);
  std::string log;
  char buf[512];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) log.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(log, "resize;resize;");
  // Around the stop: paste mode off and the alternate screen left, then both back.
  const std::string& out = before_stop;
  const auto off = out.find(ALT_SCREEN_OFF, out.find('@'));
  ASSERT_NE(off, std::string::npos);
  EXPECT_LT(out.find(PASTE_OFF, out.find('@')), off);
  const auto on = out.find(ALT_SCREEN_ON, off);
  ASSERT_NE(on, std::string::npos);
  EXPECT_NE(out.find(PASTE_ON, off), std::string::npos);
  EXPECT_FALSE(while_stopped.c_lflag & ICANON) << "raw mode again after the continue";
}

}  // namespace
}  // namespace term

// The console on Windows: virtual-terminal input and output modes, so the
// same escape sequences and the same decoder serve as on POSIX (keys a
// console reports only by code are turned into those sequences); size
// changes arrive as console input records.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "term/console_keys.hpp"
#include "term/tty.hpp"
#include "text/utf8.hpp"
#include "text/wide.hpp"

namespace term::tty {
namespace {

// Both stay INVALID_HANDLE_VALUE until enter() picks the console; size() and write_all() then fall
// back to the standard output handle, so they also work outside an entered session.
HANDLE g_in = INVALID_HANDLE_VALUE;
HANDLE g_out = INVALID_HANDLE_VALUE;
DWORD g_saved_in_mode = 0;
DWORD g_saved_out_mode = 0;
UINT g_saved_output_cp = 0;
UINT g_saved_input_cp = 0;
bool g_own_handles = false;  // CONIN$/CONOUT$ opened here
// Set to 1 by enter() and swapped back to 0 by leave() or restore_now(). The atomic swap lets one
// caller do the restoring and turns the others into no-ops, even when a console event arrives on
// its own thread during leave().
volatile LONG g_entered = 0;
// Fixed storage, so a crash path can write the restore bytes without touching the heap. enter()
// refuses a sequence of more than 256 bytes.
std::array<char, 256> g_restore{};
DWORD g_restore_len = 0;
std::terminate_handler g_old_terminate = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER g_old_filter = nullptr;
bool g_atexit_registered = false;
wchar_t g_high_surrogate = 0;  // first half of a character split across records
std::string g_pending;         // input converted to UTF-8, not yet handed out

// Reads the thread's last error, so call it before another Windows call can replace that value.
// Failure paths below build the message first and clean up afterwards.
std::string system_message(const char* what) {
  return std::string(what) + ": " + text::system_error_text(GetLastError());
}

// Last-chance restore for a process that is ending: failures are ignored, and handlers and handles
// are left alone. The bytes go out before the modes are put back, because the saved output mode
// may not interpret escape sequences.
void restore_now() {
  if (InterlockedExchange(&g_entered, 0) == 0) return;
  DWORD written = 0;
  WriteFile(g_out, g_restore.data(), g_restore_len, &written, nullptr);
  SetConsoleMode(g_in, g_saved_in_mode);
  SetConsoleMode(g_out, g_saved_out_mode);
  SetConsoleOutputCP(g_saved_output_cp);
  SetConsoleCP(g_saved_input_cp);
}

// Ctrl+Break, closing the console window, logging off, shutting down (Ctrl+C
// is a key while entered). Runs on a thread of its own.
BOOL WINAPI on_console_event(DWORD) {
  restore_now();
  return FALSE;  // let the default handler end the process
}

// Chains to the filter that was installed before enter(), so crash reporting set up earlier still
// gets the exception.
LONG WINAPI on_crash(EXCEPTION_POINTERS* info) {
  restore_now();
  return g_old_filter ? g_old_filter(info) : EXCEPTION_CONTINUE_SEARCH;
}

// The default action is put back before raising again, so the process still ends by that signal.
void on_signal(int sig) {
  restore_now();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// The abort covers a missing earlier handler or one that returns. It raises SIGABRT, and the
// restore in on_signal then finds g_entered already 0.
void on_terminate() {
  restore_now();
  if (g_old_terminate) g_old_terminate();
  std::abort();
}

// Covers a call to exit() without leave(). After a normal leave() it does nothing.
void on_exit() { restore_now(); }

// Handles from GetStdHandle are shared with the rest of the process and must stay open; those
// opened by enter() are closed here.
void close_own_handles() {
  if (!g_own_handles) return;
  if (g_in != INVALID_HANDLE_VALUE) CloseHandle(g_in);
  if (g_out != INVALID_HANDLE_VALUE) CloseHandle(g_out);
  g_in = g_out = INVALID_HANDLE_VALUE;
  g_own_handles = false;
}

void install_handlers() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
  g_old_filter = SetUnhandledExceptionFilter(on_crash);
  for (int sig : {SIGABRT, SIGSEGV, SIGILL, SIGFPE, SIGTERM}) std::signal(sig, on_signal);
  g_old_terminate = std::set_terminate(on_terminate);
  // An atexit entry cannot be removed, so the flag keeps repeated enter/leave rounds from adding
  // more.
  if (!g_atexit_registered) g_atexit_registered = std::atexit(on_exit) == 0;
}

// The filter and terminate handler return to their saved values, but the signals go to SIG_DFL:
// handlers set for them before enter() are not brought back.
void remove_handlers() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  SetUnhandledExceptionFilter(g_old_filter);
  for (int sig : {SIGABRT, SIGSEGV, SIGILL, SIGFPE, SIGTERM}) std::signal(sig, SIG_DFL);
  std::set_terminate(g_old_terminate);
}

}  // namespace

Result<void> enter(std::string_view enter_bytes, std::string_view restore_bytes) {
  if (g_entered) return std::unexpected("terminal: already in use");
  if (restore_bytes.size() > g_restore.size()) return std::unexpected("terminal: restore sequence too long");
  g_in = GetStdHandle(STD_INPUT_HANDLE);
  g_out = GetStdHandle(STD_OUTPUT_HANDLE);
  g_own_handles = false;
  // One redirected handle is enough to replace both, and the saved modes are then read again from
  // the newly opened pair.
  if (!GetConsoleMode(g_in, &g_saved_in_mode) || !GetConsoleMode(g_out, &g_saved_out_mode)) {
    // Redirected standard handles: the console itself, as /dev/tty on POSIX.
    g_in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    g_out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    g_own_handles = true;
    if (!GetConsoleMode(g_in, &g_saved_in_mode) || !GetConsoleMode(g_out, &g_saved_out_mode)) {
      const auto msg = system_message("console mode");
      close_own_handles();
      return std::unexpected(msg);
    }
  }
  // Copied because the caller's view need not outlive this call, while the restore may run much
  // later.
  std::memcpy(g_restore.data(), restore_bytes.data(), restore_bytes.size());
  g_restore_len = static_cast<DWORD>(restore_bytes.size());
  g_saved_output_cp = GetConsoleOutputCP();
  g_saved_input_cp = GetConsoleCP();

  // Raw input: no line editing, no echo, Ctrl+C as a key; keys arrive as
  // the same escape sequences a POSIX terminal sends.
  const DWORD in_mode = ENABLE_VIRTUAL_TERMINAL_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  // Output flags are added to the saved mode, whereas the input mode above replaces it entirely.
  // Extended flags without the quick-edit flag switch mouse selection off.
  const DWORD out_mode = g_saved_out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                         DISABLE_NEWLINE_AUTO_RETURN;
  if (!SetConsoleMode(g_out, out_mode)) {
    const auto msg = system_message("console output mode");
    close_own_handles();
    return std::unexpected(msg);
  }
  if (!SetConsoleMode(g_in, in_mode)) {
    const auto msg = system_message("console input mode");
    // Output was already switched, so it is undone here; g_entered is still 0 and leave() would do
    // nothing.
    SetConsoleMode(g_out, g_saved_out_mode);
    close_own_handles();
    return std::unexpected(msg);
  }
  // WriteFile bytes are interpreted in the console's output code page, so UTF-8 text needs this.
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  install_handlers();
  // Must precede the write below: if that fails, leave() needs the flag set to undo everything.
  g_entered = 1;
  if (auto w = write_all(enter_bytes); !w) {
    (void)leave();
    return w;
  }
  return {};
}

// Carries on past a failure so that code pages, handlers and handles are still put back, then
// reports a write error ahead of a mode error. A second call succeeds without doing anything.
Result<void> leave() {
  if (InterlockedExchange(&g_entered, 0) == 0) return {};
  auto written = write_all(std::string_view(g_restore.data(), g_restore_len));
  const bool mode_ok = SetConsoleMode(g_in, g_saved_in_mode) && SetConsoleMode(g_out, g_saved_out_mode);
  const auto mode_msg = mode_ok ? std::string() : system_message("restore console mode");
  SetConsoleOutputCP(g_saved_output_cp);
  SetConsoleCP(g_saved_input_cp);
  remove_handlers();
  close_own_handles();
  if (!written) return written;
  if (!mode_ok) return std::unexpected(mode_msg);
  return {};
}

Result<Size> size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  const HANDLE out = g_out != INVALID_HANDLE_VALUE ? g_out : GetStdHandle(STD_OUTPUT_HANDLE);
  if (!GetConsoleScreenBufferInfo(out, &info)) return std::unexpected(system_message("console size"));
  // The window is measured, not the buffer, which may hold scrollback. Its edges are inclusive:
  // Left 0 and Right 79 give 80 columns.
  return Size{info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

Result<void> write_all(std::string_view bytes) {
  const HANDLE out = g_out != INVALID_HANDLE_VALUE ? g_out : GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      return std::unexpected(system_message("write to console"));
    // WriteFile may accept fewer bytes than offered; the loop sends the rest.
    bytes.remove_prefix(written);
  }
  return {};
}

Result<ReadResult> read(char* buffer, std::size_t capacity, int timeout_ms) {
  if (!g_entered) return std::unexpected("terminal: not entered");
  ReadResult r;
  const DWORD wait = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  // Records that carry nothing for us (key releases, focus, menu events)
  // must not look like a time-out, so wait again after them.
  while (g_pending.empty() && !r.resized) {
    const DWORD got = WaitForSingleObject(g_in, wait);
    if (got == WAIT_TIMEOUT) return r;
    if (got != WAIT_OBJECT_0) return std::unexpected(system_message("wait for console input"));
    std::array<INPUT_RECORD, 64> records;
    DWORD n = 0;
    if (!ReadConsoleInputW(g_in, records.data(), static_cast<DWORD>(records.size()), &n))
      return std::unexpected(system_message("read console input"));
    for (DWORD i = 0; i < n; ++i) {
      const INPUT_RECORD& rec = records[i];
      if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        r.resized = true;
        continue;
      }
      const KEY_EVENT_RECORD& key = rec.Event.KeyEvent;
      if (rec.EventType != KEY_EVENT || !key.bKeyDown) continue;
      const wchar_t w = key.uChar.UnicodeChar;
      // A console that sends no escape sequences (Wine's, older ones) gives
      // navigation and function keys as virtual-key codes only.
      const std::string sequence =
          console_key_sequence(key.wVirtualKeyCode, static_cast<char16_t>(w), key.dwControlKeyState);
      if (w == 0 && sequence.empty()) continue;  // a modifier or lock key alone
      for (WORD rep = 0; rep < std::max<WORD>(key.wRepeatCount, 1); ++rep) {
        if (!sequence.empty()) {
          g_pending += sequence;
        } else if (w >= 0xD800 && w <= 0xDBFF) {
          g_high_surrogate = w;
        } else if (w >= 0xDC00 && w <= 0xDFFF) {
          if (g_high_surrogate)
            text::append_utf8(g_pending,
                              0x10000 + ((static_cast<char32_t>(g_high_surrogate) - 0xD800) << 10) + (w - 0xDC00));
          g_high_surrogate = 0;
        } else {
          text::append_utf8(g_pending, static_cast<char32_t>(w));
        }
      }
    }
  }
  const std::size_t len = std::min(g_pending.size(), capacity);
  std::memcpy(buffer, g_pending.data(), len);
  g_pending.erase(0, len);
  r.bytes = len;
  return r;
}

}  // namespace term::tty

// A windowed Windows program has no console of its own: started from a
// console without redirection it gets no standard handles at all. Its texts
// then go to the console of the program that started it; redirected to a
// pipe or a file, they go there as the same UTF-8 bytes as on Linux.
#include "gui/shell/std_output.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <string>

#include "text/wide.hpp"

namespace gui {
namespace {

bool usable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN; }

// The parent's console output, attached on first use; null without one.
HANDLE parent_console() {
  static const HANDLE console = [] {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return HANDLE{nullptr};
    const HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    return h == INVALID_HANDLE_VALUE ? HANDLE{nullptr} : h;
  }();
  return console;
}

// False when there is nowhere to write: no handle and no console.
bool write_to(DWORD which, std::string_view text) {
  HANDLE h = GetStdHandle(which);
  if (!usable(h)) h = parent_console();
  if (h == nullptr) return false;
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) {
    // A console shows UTF-16 whatever its code page.
    const std::wstring wide = text::wide_from_utf8(text);
    DWORD written = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
  }
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!WriteFile(h, text.data(), chunk, &written, nullptr) || written == 0) break;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

void write_stdout(std::string_view text) { write_to(STD_OUTPUT_HANDLE, text); }
void write_stderr(std::string_view text) { write_to(STD_ERROR_HANDLE, text); }

void report_error(std::string_view text) {
  if (write_to(STD_ERROR_HANDLE, text)) return;
  // Started from Explorer or a shortcut: the error would reach no one.
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  MessageBoxW(nullptr, text::wide_from_utf8(text).c_str(), L"tessary", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace gui

/*
 * Converts between UTF-16 and UTF-8 through the Win32 code page calls, and uses that to return
 * command-line arguments and system messages as UTF-8. Both converters call the API twice, first
 * to measure and then to fill.
 */
#include "text/wide.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace text {

std::vector<std::string> command_line_arguments() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::string> out;
  // Index 0 is the program name; a null argv gives an empty list.
  for (int i = 1; argv && i < argc; ++i) out.push_back(utf8_from_wide(argv[i]));
  if (argv) LocalFree(argv);
  return out;
}

std::string utf8_from_wide(std::wstring_view s) {
  // The API treats a zero length as an error, so empty text returns early.
  if (s.empty()) return {};
  const int n = static_cast<int>(s.size());
  const int len = WideCharToMultiByte(CP_UTF8, 0, s.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.data(), n, out.data(), len, nullptr, nullptr);
  return out;
}

std::wstring wide_from_utf8(std::string_view s) {
  if (s.empty()) return {};
  const int n = static_cast<int>(s.size());
  const int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), n, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), n, out.data(), len);
  return out;
}

std::string system_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer in `buffer`, hence the cast. On failure n is
  // 0 and the numeric fallback is used.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view text(buffer, n);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
    text.remove_suffix(1);
  // `text` views `buffer`, so it is converted before LocalFree.
  std::string out = text.empty() ? "erro " + std::to_string(code) : utf8_from_wide(text);
  LocalFree(buffer);
  return out;
}

}  // namespace text

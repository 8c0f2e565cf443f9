#pragma once
// UTF-16 as Windows keeps its file names and command line, and UTF-8 as the
// rest of the program keeps text. Windows only.
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Lone surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view s);
// Ill-formed UTF-8 becomes U+FFFD.
std::wstring wide_from_utf8(std::string_view s);

// The program's arguments after its name, as Windows keeps them (UTF-16, not
// through the ANSI code page), in UTF-8.
std::vector<std::string> command_line_arguments();

// The system's description of a Win32 error code (GetLastError), in UTF-8.
std::string system_error_text(unsigned long code);

}  // namespace text

#pragma once
// The operating system's description of an errno value, in the user's
// language where the system has it (the LC_MESSAGES locale of the
// environment), as UTF-8. The program's own locale is left as it is: only
// these descriptions follow the environment.
#include <string>

namespace text {

std::string errno_text(int err);

// The same in the messages locale named `messages` ("" for the
// environment's), made afresh on every call: for tests.
std::string errno_text_in(int err, const char* messages);

}  // namespace text

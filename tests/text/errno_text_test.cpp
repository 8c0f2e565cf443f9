#include "text/errno_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Windows' descriptions come in its own language already (FormatMessageW).
#ifndef _WIN32
TEST(ErrnoText, FollowsTheMessagesLocaleAndFallsBackToTheSystemText) {
  EXPECT_EQ(text::errno_text_in(ENOSPC, "C"), "No space left on device");
  // A locale the system does not have: the untranslated text, not nothing.
  EXPECT_EQ(text::errno_text_in(EACCES, "xx_NOWHERE.UTF-8"), "Permission denied");
  if (!std::filesystem::exists("/usr/share/locale/pt_BR/LC_MESSAGES/libc.mo"))
    GTEST_SKIP() << "no Portuguese system messages installed";
  // LANGUAGE picks the translation under any locale but C.
  const char* old = std::getenv("LANGUAGE");
  const std::string saved = old ? old : "";
  ::setenv("LANGUAGE", "pt_BR", 1);
  const std::string text = text::errno_text_in(ENOSPC, "C.UTF-8");
  if (old) ::setenv("LANGUAGE", saved.c_str(), 1); else ::unsetenv("LANGUAGE");
  EXPECT_EQ(text, "Não há espaço disponível no dispositivo");
  // The environment's own locale stays untouched.
  EXPECT_STREQ(std::strerror(ENOSPC), "No space left on device");
}
#endif

}  // namespace

#include "text/visible.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "text/system_error.hpp"

namespace {

TEST(VisibleText, MarksControlsDirectionControlsAndInvisiblesKeepsJoinersAndLetters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"main.c", "main.c"},
      {"a\nb", "a\xEF\xBF\xBD" "b"},
      {"tab\there", "tab\xEF\xBF\xBDhere"},
      {"del\x7f", "del\xEF\xBF\xBD"},
      {"c1\xC2\x85", "c1\xEF\xBF\xBD"},                       // U+0085
      {"txt.\xE2\x80\xAE" "exe", "txt.\xEF\xBF\xBD" "exe"},  // U+202E
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x81\xA6x\xE2\x81\xA9", "\xEF\xBF\xBDx\xEF\xBF\xBD"},  // U+2066, U+2069
      {"\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\x8B", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xE2\x80\x8C\xE2\x80\x8D", "\xE2\x80\x8C\xE2\x80\x8D"},  // the joiners stay
      {"\xE2\x81\xA5", "\xE2\x81\xA5"},                          // U+2065, between the ranges
      {"ação 漢字 😀", "ação 漢字 😀"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::visible_text(c.in), c.out) << c.in;
}

TEST(SystemErrorText, FollowsTheMessagesLocaleAndFallsBackToTheSystemText) {
  EXPECT_EQ(text::system_error_text_in(ENOSPC, "C"), "No space left on device");
  // A locale the system does not have: the untranslated text, not nothing.
  EXPECT_EQ(text::system_error_text_in(EACCES, "xx_NOWHERE.UTF-8"), "Permission denied");
  if (!std::filesystem::exists("/usr/share/locale/pt_BR/LC_MESSAGES/libc.mo"))
    GTEST_SKIP() << "no Portuguese system messages installed";
  // LANGUAGE picks the translation under any locale but C.
  const char* old = std::getenv("LANGUAGE");
  const std::string saved = old ? old : "";
  ::setenv("LANGUAGE", "pt_BR", 1);
  const std::string text = text::system_error_text_in(ENOSPC, "C.UTF-8");
  if (old) ::setenv("LANGUAGE", saved.c_str(), 1); else ::unsetenv("LANGUAGE");
  EXPECT_EQ(text, "Não há espaço disponível no dispositivo");
  // The environment's own locale stays untouched.
  EXPECT_STREQ(std::strerror(ENOSPC), "No space left on device");
}

}  // namespace

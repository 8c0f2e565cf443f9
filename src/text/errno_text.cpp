#include "text/errno_text.hpp"

#include <cstring>

#include "text/utf8.hpp"

#ifndef _WIN32
#include <locale.h>
#endif

namespace text {
namespace {

#ifndef _WIN32
// The environment's LC_MESSAGES with a UTF-8 LC_CTYPE, so the translation
// comes out in UTF-8 whatever the environment's character set; 0 where the
// locale is not installed.
locale_t messages_locale(const char* messages) {
  const locale_t base = ::newlocale(LC_MESSAGES_MASK, messages, static_cast<locale_t>(0));
  if (base == static_cast<locale_t>(0)) return base;
  const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
  return utf8 != static_cast<locale_t>(0) ? utf8 : base;
}

std::string describe(int err, locale_t loc) {
  // strerror_l returns ASCII English where the locale has no translation.
  if (loc == static_cast<locale_t>(0)) return std::strerror(err);
  return to_valid_utf8(::strerror_l(err, loc));
}
#endif

}  // namespace

std::string errno_text(int err) {
#ifdef _WIN32
  return std::strerror(err);
#else
  // Made once and kept for the run; newlocale reads the environment.
  static const locale_t loc = messages_locale("");
  return describe(err, loc);
#endif
}

std::string errno_text_in(int err, const char* messages) {
#ifdef _WIN32
  (void)messages;
  return std::strerror(err);
#else
  const locale_t loc = messages_locale(messages);
  std::string out = describe(err, loc);
  if (loc != static_cast<locale_t>(0)) ::freelocale(loc);
  return out;
#endif
}

}  // namespace text

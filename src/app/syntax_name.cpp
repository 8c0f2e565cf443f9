/*
 * Gives the highlighter's grammar name as an owned string, or "Plain Text" when built without the
 * highlighter.
 */
#include "app/syntax_name.hpp"

#if TESSARY_APP_HAS_HIGHLIGHTER
#include "highlight/highlighter.hpp"
#endif

namespace app {

std::string syntax_name(std::string_view lowered_extension) {
#if TESSARY_APP_HAS_HIGHLIGHTER
  return std::string(highlight::highlighter().syntax_name(lowered_extension));
#else
  (void)lowered_extension;
  return "Plain Text";
#endif
}

}  // namespace app

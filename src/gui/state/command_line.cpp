/*
 * Turns the arguments into one action, looking for help first, then version, and for a start path
 * only without either: `a.txt -h` gives help and leaves start unset.
 */
#include "gui/state/command_line.hpp"

#include <algorithm>

#include "text/path.hpp"

namespace gui {

CommandLine parse_command_line(std::span<const std::string_view> args) {
  const auto any_of = [&](std::string_view a, std::string_view b) {
    return std::ranges::any_of(args, [&](std::string_view arg) { return arg == a || arg == b; });
  };
  CommandLine result;
  if (any_of("-h", "--help")) {
    result.action = CommandLine::Action::help;
  } else if (any_of("-V", "--version")) {
    result.action = CommandLine::Action::version;
  } else {
    // A lone "-" is skipped too; with no match the program runs without a start path.
    const auto start = std::ranges::find_if(args, [](std::string_view arg) { return !arg.starts_with('-'); });
    if (start != args.end()) result.start = text::path_from_text(*start);  // UTF-8 on every platform
  }
  return result;
}

}  // namespace gui

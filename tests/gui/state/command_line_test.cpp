/*
 * Runs argument lists through the parser in one table and compares the action and start path of
 * each result.
 */
#include "gui/state/command_line.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gui {
namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, HelpWinsThenVersionThenTheFirstNonOptionIsTheStartPath) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    std::optional<std::string> start;
  };
  // Help and version drop the start path even when it came first, as in {"notes.txt", "-h"}; an
  // unknown option such as "--foo" is passed over.
  const Case cases[] = {
      {{}, Action::run, std::nullopt},
      {{"--version", "--help"}, Action::help, std::nullopt},
      {{"--help", "-V"}, Action::help, std::nullopt},
      {{"notes.txt", "-h"}, Action::help, std::nullopt},
      {{"-V"}, Action::version, std::nullopt},
      {{"x", "--version"}, Action::version, std::nullopt},
      {{"--foo", "notes.txt", "other.txt"}, Action::run, "notes.txt"},
      {{"-"}, Action::run, std::nullopt},  // a lone dash begins with "-"
      {{"-x", ""}, Action::run, ""},       // an empty argument is a start path
      {{"--HELP", "-v"}, Action::run, std::nullopt},  // exact and case-sensitive
  };
  for (const Case& c : cases) {
    const CommandLine got = parse_command_line(c.args);
    EXPECT_EQ(got.action, c.action) << ::testing::PrintToString(c.args);
    // Compared as optional strings, so that no start path and an empty one, as in {"-x", ""}, stay
    // different results.
    EXPECT_EQ(got.start ? std::optional<std::string>(got.start->string()) : std::nullopt, c.start)
        << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace gui

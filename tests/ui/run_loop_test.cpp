// The main loop applies every event already waiting before it draws: a burst
// costs one frame, and leaves the same document, file and screen as the same
// events taken one frame each, the quit guard and saving included.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

#include "fixture.hpp"
#include "ui/run_loop.hpp"

namespace {

using ui_test::TempDir;

term::Event press(char32_t c, term::Modifiers mods = term::Modifiers::None) {
  return term::KeyEvent{term::Key::character(c), mods};
}
term::Event press(term::KeyName name) { return term::KeyEvent{term::Key(name)}; }
term::Event release(char32_t c) { return term::KeyEvent{term::Key::character(c), {}, term::KeyKind::Release}; }

struct Outcome {
  std::string document, file;
  term::CellGrid screen;
  int frames = 0;
  bool quit = false;
};

// Runs the loop over `events`; with `burst`, all of them wait from the start,
// otherwise each arrives only after a frame was drawn for the one before.
Outcome run(const std::vector<term::Event>& events, bool burst) {
  TempDir dir;
  const auto file = dir.write("main.c", "int x;\n/* y */\n");
  app::App a(file.string());
  Outcome out;
  auto terminal = *term::Terminal::with_backend({[&](std::string_view) -> term::Result<void> {
                                                   ++out.frames;
                                                   return {};
                                                 },
                                                 []() -> term::Result<term::Size> { return term::Size{60, 12}; }});
  std::deque<term::Event> waiting(events.begin(), events.end());
  bool drawn_since = true;
  ui::HighlightCache cache;
  const auto result = ui::run_loop(terminal, a, cache, [&](bool wait) -> term::Result<std::optional<term::Event>> {
    // A frame was drawn when the loop waits again.
    if (wait) drawn_since = true;
    if (waiting.empty() || (!burst && !drawn_since)) {
      if (!wait) return std::optional<term::Event>();
      return std::unexpected(std::string("no more input"));
    }
    drawn_since = false;
    term::Event e = waiting.front();
    waiting.pop_front();
    return std::optional<term::Event>(e);
  });
  out.quit = a.should_quit;
  EXPECT_TRUE(result || result.error() == "no more input");
  if (!a.tabs.empty()) out.document = a.tabs[0].contents();
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  out.file = s.str();
  out.screen = terminal.screen();
  return out;
}

TEST(RunLoop, ABurstGivesOneFrameAndWhatTheKeysOneByOneGive) {
  using term::KeyName;
  using term::Modifiers;
  const std::vector<std::vector<term::Event>> bursts = {
      // typing, with key releases between (ignored), saving, then more typing
      {press(U'a'), release(U'a'), press(U'b'), press(U'c'), press(U's', Modifiers::Ctrl), press(KeyName::End),
       press(U'!'), term::Paste{"p1\r\np2"}},
      // the quit guard: the first Ctrl+Q warns, a key between resets it, two in a row quit
      {press(U'z'), press(U'q', Modifiers::Ctrl), press(U'z'), press(U'q', Modifiers::Ctrl),
       press(U'q', Modifiers::Ctrl), press(U'w')},
      // undo and redo inside the burst
      {press(U'1'), press(U'2'), press(U'z', Modifiers::Ctrl), press(U'3'), press(U'z', Modifiers::Ctrl),
       press(U'y', Modifiers::Ctrl), press(KeyName::Enter)},
  };
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    const Outcome together = run(bursts[i], true), apart = run(bursts[i], false);
    EXPECT_EQ(together.document, apart.document) << i;
    EXPECT_EQ(together.file, apart.file) << i;
    EXPECT_EQ(together.quit, apart.quit) << i;
    if (!together.quit) {
      EXPECT_EQ(together.frames, 2) << i;  // the first frame, and the one after the burst
      EXPECT_GT(apart.frames, 3) << i;
      for (int y = 0; y < together.screen.height(); ++y)
        EXPECT_EQ(together.screen.row_text(y), apart.screen.row_text(y)) << i << " row " << y;
    }
  }
  // The second burst quits at its second Ctrl+Q in a row, before the "w".
  const Outcome quit = run(bursts[1], true);
  EXPECT_TRUE(quit.quit);
  EXPECT_EQ(quit.document.find('w'), std::string::npos);
}

// Polls (frames drawn without waiting) before the loop first waits for input.
int polls_before_waiting(const std::string& name, const std::string& text) {
  TempDir dir;
  const auto file = dir.write(name, text);
  app::App a(file.string());
  auto terminal = *term::Terminal::with_backend({[](std::string_view) -> term::Result<void> { return {}; },
                                                 []() -> term::Result<term::Size> { return term::Size{60, 12}; }});
  ui::HighlightCache cache;
  int polls = 0;
  const auto result = ui::run_loop(terminal, a, cache, [&](bool wait) -> term::Result<std::optional<term::Event>> {
    if (!wait && ++polls < 100) return std::optional<term::Event>();
    return std::unexpected(std::string("waits"));
  });
  EXPECT_FALSE(result);
  return polls;
}

TEST(RunLoop, ColoursWaitingForWorkGetIdleFramesUntilDoneOrGivenUp) {
  std::string emphasis;
  while (emphasis.size() < 300000) emphasis += "*a _b ";
  // The line's searches run past a frame's budget: idle frames work on, a
  // few times, and then the loop waits again.
  const int polls = polls_before_waiting("long.md", emphasis + "\n");
  EXPECT_GT(polls, 0);
  EXPECT_LT(polls, 10);
  // The same with lines drawn below it, which need the state after all of it.
  std::string below;
  for (int i = 0; i < 20; ++i) below += "line *" + std::to_string(i) + "*\n";
  const int polls_below = polls_before_waiting("below.md", emphasis + "\n" + below);
  EXPECT_GT(polls_below, 0);
  EXPECT_LT(polls_below, 10);
  // Nothing waits for work: the loop waits at once.
  EXPECT_EQ(polls_before_waiting("main.c", "int x;\n"), 0);
}

}  // namespace

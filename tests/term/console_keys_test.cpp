// Key records without a character, as a console reports them, decode to the
// same events as the bytes a terminal sends for those keys.
#include "term/console_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/decoder.hpp"

namespace term {
namespace {

constexpr std::uint32_t SHIFT_BIT = CONSOLE_SHIFT, CTRL_BIT = CONSOLE_LEFT_CTRL, ALT_BIT = CONSOLE_LEFT_ALT;
// Lock keys and the extended-key flag, which say nothing about modifiers.
constexpr std::uint32_t NUMLOCK_ON = 0x20, CAPSLOCK_ON = 0x80, ENHANCED_KEY = 0x100;

std::vector<Event> decode_all(std::string_view bytes) {
  Decoder d;
  d.feed(bytes);
  d.flush_escape();
  std::vector<Event> out;
  while (d.has_event()) out.push_back(d.take_event());
  return out;
}

struct NamedKey {
  std::uint16_t vk;
  Key key;
};

const NamedKey KEYS[] = {
    {0x26, KeyName::Up},       {0x28, KeyName::Down},      {0x27, KeyName::Right},   {0x25, KeyName::Left},
    {0x24, KeyName::Home},     {0x23, KeyName::End},       {0x21, KeyName::PageUp},  {0x22, KeyName::PageDown},
    {0x2D, KeyName::Insert},   {0x2E, KeyName::Delete},    {0x70, Key::function(1)}, {0x71, Key::function(2)},
    {0x72, Key::function(3)},  {0x73, Key::function(4)},   {0x74, Key::function(5)}, {0x75, Key::function(6)},
    {0x76, Key::function(7)},  {0x77, Key::function(8)},   {0x78, Key::function(9)}, {0x79, Key::function(10)},
    {0x7A, Key::function(11)}, {0x7B, Key::function(12)},
};

// Every key with every mix of Shift, Alt and Ctrl (either Ctrl or Alt key),
// whatever the lock keys.
TEST(ConsoleKeys, EachNavigationKeyWithItsModifiers) {
  for (const NamedKey& named : KEYS) {
    for (std::uint32_t mix = 0; mix < 8; ++mix) {
      const std::uint32_t state = ((mix & 1) ? SHIFT_BIT : 0) | ((mix & 2) ? (mix & 4 ? CONSOLE_RIGHT_ALT : ALT_BIT) : 0) |
                                  ((mix & 4) ? (mix & 1 ? CONSOLE_RIGHT_CTRL : CTRL_BIT) : 0) | NUMLOCK_ON |
                                  CAPSLOCK_ON | ENHANCED_KEY;
      const Modifiers mods = ((mix & 1) ? Modifiers::Shift : Modifiers::None) |
                             ((mix & 2) ? Modifiers::Alt : Modifiers::None) |
                             ((mix & 4) ? Modifiers::Ctrl : Modifiers::None);
      SCOPED_TRACE("vk " + std::to_string(named.vk) + ", state " + std::to_string(state));
      const auto events = decode_all(console_key_sequence(named.vk, 0, state));
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0], Event(KeyEvent{named.key, mods}));
    }
  }
}

// The same events as an xterm's bytes for the same keys.
TEST(ConsoleKeys, AsATerminalSendsThem) {
  struct Case {
    std::uint16_t vk;
    char16_t unit;
    std::uint32_t state;
    const char* xterm;
  };
  for (const Case c : {Case{0x23, 0, CTRL_BIT, "\x1b[1;5F"}, Case{0x24, 0, 0, "\x1b[H"},
                       Case{0x26, 0, SHIFT_BIT, "\x1b[1;2A"}, Case{0x2E, 0, 0, "\x1b[3~"},
                       Case{0x22, 0, CTRL_BIT, "\x1b[6;5~"}, Case{0x70, 0, 0, "\x1bOP"},
                       Case{0x74, 0, SHIFT_BIT, "\x1b[15;2~"}, Case{0x7B, 0, CTRL_BIT | SHIFT_BIT, "\x1b[24;6~"},
                       Case{0x09, u'\t', SHIFT_BIT, "\x1b[Z"}}) {
    SCOPED_TRACE(c.xterm + 1);
    EXPECT_EQ(decode_all(console_key_sequence(c.vk, c.unit, c.state)), decode_all(c.xterm));
  }
}

// Records whose own character is the input, and keys that mean nothing alone.
TEST(ConsoleKeys, LeavesCharactersAndBareModifiersAlone) {
  struct Case {
    std::uint16_t vk;
    char16_t unit;
    std::uint32_t state;
  };
  for (const Case c : {Case{0x41, u'a', 0}, Case{0x41, 0x01, CTRL_BIT}, Case{0x09, u'\t', 0}, Case{0x0D, u'\r', 0},
                       Case{0x1B, 0x1B, 0}, Case{0x10, 0, SHIFT_BIT}, Case{0x11, 0, CTRL_BIT},
                       Case{0x12, 0, ALT_BIT}, Case{0x14, 0, CAPSLOCK_ON}, Case{0x90, 0, NUMLOCK_ON},
                       // With a character a key is that character (a keypad digit with Num Lock on).
                       Case{0x26, u'8', NUMLOCK_ON}}) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(console_key_sequence(c.vk, c.unit, c.state), "");
  }
}

}  // namespace
}  // namespace term

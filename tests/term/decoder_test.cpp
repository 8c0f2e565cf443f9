/*
 * Tests Decoder by feeding it terminal input bytes and comparing the events it queues with the
 * expected ones. Bytes go in through feed, whole or in pieces, and events come out in order
 * through has_event and take_event; an incomplete sequence stays pending inside the decoder. The
 * table covers input that comes in one read, and the later tests cover what depends on state kept
 * between reads: split sequences, the wait after a lone ESC, and a limit on pending bytes.
 */
#include "term/decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace term {
namespace {

constexpr Modifiers NONE = Modifiers::None, SHIFT = Modifiers::Shift, ALT = Modifiers::Alt, CTRL = Modifiers::Ctrl;

// Defaults to an unmodified press, so the table rows spell out just what differs from that.
KeyEvent k(Key code, Modifiers mods = NONE, KeyKind kind = KeyKind::Press) { return {code, mods, kind}; }
Key ch(char32_t c) { return Key::character(c); }

// Uses a fresh decoder, one read and no flush, so a lone ESC at the end would stay pending and
// give no event.
std::vector<Event> decode_all(std::string_view bytes) {
  Decoder d;
  d.feed(bytes);
  std::vector<Event> out;
  while (d.has_event()) out.push_back(d.take_event());
  return out;
}

// Prints key events in full as raw numbers, but other events just as their index in the variant,
// so a mouse or paste mismatch shows its type and not its contents.
std::string show(const std::vector<Event>& events) {
  std::string s;
  for (const Event& e : events) {
    if (const auto* key = std::get_if<KeyEvent>(&e)) {
      s += "key(" + std::to_string(static_cast<int>(key->code.name)) + "," + std::to_string(key->code.ch) + "," +
           std::to_string(key->code.number) + " mods=" + std::to_string(static_cast<int>(key->mods)) +
           " kind=" + std::to_string(static_cast<int>(key->kind)) + ") ";
    } else {
      s += "event#" + std::to_string(e.index()) + " ";
    }
  }
  return s;
}

struct Case {
  const char* name;
  // A std::string and not a C string, so a row can hold a NUL byte: the ctrl+space row passes its
  // length, 4, explicitly.
  std::string bytes;
  std::vector<Event> expected;
};

// In the garbage rows a key follows the dropped bytes. It must be the only event, which shows that
// decoding resumes in the right place and that no dropped byte came out as text.
TEST(TermDecoder, Table) {
  // The modifier field is 1 plus a bit sum, with shift 1, alt 2 and ctrl 4: 6 leaves 5, shift and
  // ctrl. 197 leaves 196, which is 128 + 64 + 4, and the two lock bits are ignored. Mouse
  // positions arrive counted from 1, so 10;5 becomes 9,4. The X10 form adds 32 to each value: a
  // space is button 0, and # is 35, column 3, stored as 2. Literals are split, as in "\x1b\x1b"
  // "a", because a hex escape would take in the hex digits after it.
  const std::vector<Case> cases = {
      // Text
      {"ascii", "aZ ~", {k(ch('a')), k(ch('Z')), k(ch(' ')), k(ch('~'))}},
      {"utf8 two three four bytes", "é€😀", {k(ch(U'é')), k(ch(U'€')), k(ch(U'😀'))}},
      // C0 controls
      {"ctrl letters", "\x01\x11\x1a", {k(ch('a'), CTRL), k(ch('q'), CTRL), k(ch('z'), CTRL)}},
      {"ctrl space and punctuation", std::string("\x00\x1c\x1d\x1f", 4),
       {k(ch(' '), CTRL), k(ch('\\'), CTRL), k(ch(']'), CTRL), k(ch('_'), CTRL)}},
      {"keys with their own control byte", "\r\t\x08\x7f",
       {k(KeyName::Enter), k(KeyName::Tab), k(KeyName::Backspace), k(KeyName::Backspace)}},
      {"line feed is ctrl+j", "\n", {k(ch('j'), CTRL)}},
      // Alt as an ESC prefix
      {"alt letter", "\x1b" "x", {k(ch('x'), ALT)}},
      {"alt utf8", "\x1b" "é", {k(ch(U'é'), ALT)}},
      {"alt ctrl", "\x1b\x01", {k(ch('a'), ALT | CTRL)}},
      {"alt enter, alt backspace", "\x1b\r\x1b\x7f", {k(KeyName::Enter, ALT), k(KeyName::Backspace, ALT)}},
      {"alt escape", "\x1b\x1b" "a", {k(KeyName::Escape, ALT), k(ch('a'))}},
      {"alt with an arrow sequence", "\x1b\x1b[A", {k(KeyName::Up, ALT)}},
      // xterm CSI and SS3 forms
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D",
       {k(KeyName::Up), k(KeyName::Down), k(KeyName::Right), k(KeyName::Left)}},
      {"ss3 arrows, home, end, f1", "\x1bOA\x1bOH\x1bOF\x1bOP",
       {k(KeyName::Up), k(KeyName::Home), k(KeyName::End), k(Key::function(1))}},
      {"home end forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {k(KeyName::Home), k(KeyName::End), k(KeyName::Home), k(KeyName::End), k(KeyName::Home), k(KeyName::End)}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {k(KeyName::Insert), k(KeyName::Delete), k(KeyName::PageUp), k(KeyName::PageDown)}},
      {"function keys", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {k(Key::function(1)), k(Key::function(5)), k(Key::function(6)), k(Key::function(10)), k(Key::function(11)),
        k(Key::function(12))}},
      {"ctrl+pagedown, ctrl+home", "\x1b[6;5~\x1b[1;5H", {k(KeyName::PageDown, CTRL), k(KeyName::Home, CTRL)}},
      {"every modifier combination", "\x1b[1;2A\x1b[1;3A\x1b[1;4A\x1b[1;6A\x1b[1;7A\x1b[1;8A",
       {k(KeyName::Up, SHIFT), k(KeyName::Up, ALT), k(KeyName::Up, SHIFT | ALT), k(KeyName::Up, SHIFT | CTRL),
        k(KeyName::Up, ALT | CTRL), k(KeyName::Up, SHIFT | ALT | CTRL)}},
      {"modified f-keys", "\x1b[1;2P\x1b[15;3~", {k(Key::function(1), SHIFT), k(Key::function(5), ALT)}},
      {"backtab", "\x1b[Z", {k(KeyName::BackTab, SHIFT)}},
      {"linux console f1 to f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {k(Key::function(1)), k(Key::function(2)), k(Key::function(3)), k(Key::function(4)), k(Key::function(5))}},
      // xterm modifyOtherKeys
      {"modify other keys", "\x1b[27;2;13~\x1b[27;5;9~\x1b[27;5;105~\x1b[27;6;90~",
       {k(KeyName::Enter, SHIFT), k(KeyName::Tab, CTRL), k(ch('i'), CTRL), k(ch('z'), CTRL | SHIFT)}},
      // kitty keyboard protocol
      {"kitty disambiguated keys", "\x1b[13;2u\x1b[9;5u\x1b[122;6u\x1b[27u",
       {k(KeyName::Enter, SHIFT), k(KeyName::Tab, CTRL), k(ch('z'), CTRL | SHIFT), k(KeyName::Escape)}},
      {"kitty shift+tab is backtab", "\x1b[9;2u", {k(KeyName::BackTab, SHIFT)}},
      {"kitty event kinds", "\x1b[97;5:1u\x1b[97;5:2u\x1b[97;5:3u\x1b[1;1:3A",
       {k(ch('a'), CTRL), k(ch('a'), CTRL, KeyKind::Repeat), k(ch('a'), CTRL, KeyKind::Release),
        k(KeyName::Up, NONE, KeyKind::Release)}},
      {"kitty alternates and text fields", "\x1b[97:65;2;65u", {k(ch('a'), SHIFT)}},
      {"kitty lock keys are not modifiers", "\x1b[115;197u", {k(ch('s'), CTRL)}},
      {"kitty keypad and f13", "\x1b[57414u\x1b[57399u\x1b[57376u",
       {k(KeyName::Enter), k(ch('0')), k(Key::function(13))}},
      // Other events
      {"focus", "\x1b[I\x1b[O", {Focus{true}, Focus{false}}},
      {"sgr mouse", "\x1b[<0;10;5M\x1b[<64;1;1M\x1b[<0;10;5m",
       {Mouse{Mouse::Action::Press, 0, NONE, 9, 4}, Mouse{Mouse::Action::ScrollUp, 0, NONE, 0, 0},
        Mouse{Mouse::Action::Release, 0, NONE, 9, 4}}},
      {"x10 mouse", "\x1b[M #!", {Mouse{Mouse::Action::Press, 0, NONE, 2, 0}}},
      {"bracketed paste keeps control bytes as text", "\x1b[200~a\r\x1b[A\xff\x1b[201~x",
       {Paste{"a\r\x1b[A\xEF\xBF\xBD"}, k(ch('x'))}},
      {"bracketed paste of indented code", "\x1b[200~if x:\r\n\tif y:\r\n\t\tz()\r\n\x1b[201~",
       {Paste{"if x:\r\n\tif y:\r\n\t\tz()\r\n"}}},
      // Garbage is dropped whole and never typed
      {"unknown csi final", "\x1b[5;5Xa", {k(ch('a'))}},
      {"unknown tilde number", "\x1b[99~a", {k(ch('a'))}},
      {"replies to queries", "\x1b[?1u\x1b[?62;22cb", {k(ch('b'))}},
      {"intermediate bytes", "\x1b[1 qc", {k(ch('c'))}},
      {"kitty private keys and controls", "\x1b[57441;2u\x1b[1u\x1b[55296ud", {k(ch('d'))}},
      {"bad kind", "\x1b[97;1:9ue", {k(ch('e'))}},
      {"sequence broken by a control byte", "\x1b[1;\x01", {k(ch('a'), CTRL)}},
      {"sequence broken by text", "\x1b[12\xc3\xa9", {k(ch(U'é'))}},
      {"number overflow", "\x1b[99999999999999~f", {k(ch('f'))}},
      {"invalid utf8", "\xff\xc0\xaf\xed\xa0\x80g", {k(ch('g'))}},
      {"truncated utf8 before ascii", "\xe2\x82h", {k(ch('h'))}},
      {"c1 control as utf8", "\xc2\x9bi", {k(ch('i'))}},
      {"unknown ss3", "\x1bOzj", {k(ch('j'))}},
      {"linux console form past f5", "\x1b[[Fk", {k(ch('k'))}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_all(c.bytes), c.expected) << c.name << ": got " << show(decode_all(c.bytes));
  }
}

// A long paste arrives over many reads; its end mark may come split
// across them, and something like it may appear inside.
TEST(TermDecoder, PasteReadByteByByte) {
  // The body holds a near miss, ESC[201x, and ends in ESC[20, so the real mark directly follows a
  // partial one. The partial one must come back as text, and matching must start again at the
  // second ESC.
  const std::string body = "x\x1b[201x\r\n\tcode\x1b[20";
  const std::string in = "\x1b[200~" + body + "\x1b[201~a";
  Decoder d;
  for (char c : in) d.feed(std::string_view(&c, 1));
  std::vector<Event> got;
  while (d.has_event()) got.push_back(d.take_event());
  EXPECT_EQ(got, (std::vector<Event>{Paste{body}, k(ch('a'))})) << show(got);
  EXPECT_EQ(d.pending_size(), 0u);
}

// Every split of a byte string into two reads decodes to the same events.
TEST(TermDecoder, SplitReadsGiveTheSameEvents) {
  const std::vector<std::string> inputs = {
      "\x1b[6;5~", "\x1b[122;6:1u", "€😀", "\x1b[27;2;13~", "\x1bOP", "\x1b[<0;10;5M",
      "\x1b[200~pasted\x1b[201~", "\x1b\x1b[A", "a\x1b[1;5Hb", "\x1b[[E",
  };
  for (const std::string& in : inputs) {
    const auto whole = decode_all(in);
    // An input without events would let the comparisons below pass while proving nothing.
    ASSERT_FALSE(whole.empty()) << in;
    // Both halves are non-empty. Cuts inside € or 😀 leave part of a character waiting, and an ESC
    // at the end of the first half must not become the Escape key, as flush_escape is not called.
    for (std::size_t cut = 1; cut < in.size(); ++cut) {
      Decoder d;
      d.feed(in.substr(0, cut));
      d.feed(in.substr(cut));
      std::vector<Event> got;
      while (d.has_event()) got.push_back(d.take_event());
      EXPECT_EQ(got, whole) << "input " << show(whole) << " cut at " << cut;
      EXPECT_EQ(d.pending_size(), 0u);
    }
  }
}

TEST(TermDecoder, IncompleteSequencesWaitAndOnlyALoneEscapeTimesOut) {
  Decoder d;
  d.feed("\x1b[1;");
  EXPECT_FALSE(d.has_event());
  EXPECT_FALSE(d.waiting_for_escape());  // the rest of a sequence is waited for without limit
  d.feed("5C");
  ASSERT_TRUE(d.has_event());
  EXPECT_EQ(d.take_event(), Event(k(KeyName::Right, CTRL)));

  // A lone ESC may be the key or the start of a sequence, so it waits until flush_escape settles
  // it as the key.
  d.feed("\x1b");
  EXPECT_FALSE(d.has_event());
  EXPECT_TRUE(d.waiting_for_escape());
  d.flush_escape();
  ASSERT_TRUE(d.has_event());
  EXPECT_EQ(d.take_event(), Event(k(KeyName::Escape)));
  EXPECT_FALSE(d.waiting_for_escape());

  // Two ESC bytes are still open: followed by [A they mean Alt+Up, so Alt+Escape comes out only
  // after the flush.
  d.feed("\x1b\x1b");
  EXPECT_TRUE(d.waiting_for_escape());
  d.flush_escape();
  EXPECT_EQ(d.take_event(), Event(k(KeyName::Escape, ALT)));

  // An Escape key typed before other keys in one read is not mistaken for Alt.
  d.feed("\x1b");
  // Without this flush, ESC and q would join into Alt+q.
  d.flush_escape();
  d.feed("q");
  EXPECT_EQ(d.take_event(), Event(k(KeyName::Escape)));
  EXPECT_EQ(d.take_event(), Event(k(ch('q'))));
}

TEST(TermDecoder, EndlessSequenceIsDroppedInsteadOfGrowing) {
  Decoder d;
  d.feed("\x1b[");
  d.feed(std::string(1000, '1'));
  // 1002 bytes went in, so staying under 300 shows that the decoder lets go of the digits instead
  // of keeping them until a final byte.
  EXPECT_LT(d.pending_size(), 300u);
  // The ~ ends the overlong sequence and z is ordinary text after it; just the last event is
  // compared.
  d.feed("~z");
  std::vector<Event> got;
  while (d.has_event()) got.push_back(d.take_event());
  EXPECT_EQ(got.back(), Event(k(ch('z'))));
}

}  // namespace
}  // namespace term

#include "term/decoder.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "text/utf8.hpp"

namespace term {
namespace {

// A sequence that runs longer than this without its final byte is garbage.
constexpr std::size_t MAX_SEQUENCE = 256;
constexpr std::string_view PASTE_START = "\x1b[200~";
constexpr std::string_view PASTE_END = "\x1b[201~";

Decoded event(std::size_t length, Event e) { return {Decoded::Status::Event, length, std::move(e)}; }
Decoded dropped(std::size_t length) { return {Decoded::Status::Dropped, length, {}}; }
Decoded incomplete() { return {Decoded::Status::Incomplete, 0, {}}; }

// The conventions of KeyEvent, whichever encoding the key came in.
KeyEvent normalized(KeyEvent k) {
  if (k.code.name == KeyName::Char && has(k.mods, Modifiers::Ctrl) && k.code.ch >= U'A' && k.code.ch <= U'Z') {
    k.code.ch = k.code.ch - U'A' + U'a';
    k.mods |= Modifiers::Shift;
  }
  if (k.code.name == KeyName::Tab && has(k.mods, Modifiers::Shift)) k.code = KeyName::BackTab;
  if (k.code.name == KeyName::BackTab) k.mods |= Modifiers::Shift;
  return k;
}

Decoded key(std::size_t length, Key code, Modifiers mods = Modifiers::None, KeyKind kind = KeyKind::Press) {
  return event(length, normalized(KeyEvent{code, mods, kind}));
}

// A C0 control byte or DEL as the key a user pressed to send it.
KeyEvent control_key(unsigned char b) {
  switch (b) {
    case 0x0D: return {KeyName::Enter};
    case 0x09: return {KeyName::Tab};
    case 0x08:
    case 0x7F: return {KeyName::Backspace};
    case 0x1B: return {KeyName::Escape};
    case 0x00: return {Key::character(U' '), Modifiers::Ctrl};
    default: break;
  }
  if (b <= 0x1A) return {Key::character(U'a' + (b - 1)), Modifiers::Ctrl};
  return {Key::character(static_cast<char32_t>(b) + 0x40), Modifiers::Ctrl};  // Ctrl+\ ] ^ _
}

// One UTF-8 character: its length, or 0 while incomplete, or -n for n bytes to drop.
int utf8_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < need; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
    const bool ok = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return -i;
  }
  return need;
}

// Parameters of a control sequence: fields separated by ';', each with
// sub-fields separated by ':'. Absent numbers are 0.
struct Params {
  static constexpr std::size_t FIELDS = 8, SUBS = 4;
  std::array<std::array<std::uint32_t, SUBS>, FIELDS> v{};
  std::size_t count = 0;  // number of fields
  char marker = 0;        // a leading '<', '=', '>' or '?'

  std::uint32_t get(std::size_t field, std::size_t sub = 0) const { return field < count ? v[field][sub] : 0; }
};

std::optional<Params> parse_params(std::string_view s) {
  Params p;
  if (!s.empty() && s[0] >= '<' && s[0] <= '?') {
    p.marker = s[0];
    s.remove_prefix(1);
  }
  std::size_t field = 0, sub = 0;
  p.count = 1;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      std::uint32_t& n = p.v[field][sub];
      if (n > 100000000) return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
    } else if (c == ';') {
      if (++field == Params::FIELDS) return std::nullopt;
      sub = 0;
      p.count = field + 1;
    } else if (c == ':') {
      if (++sub == Params::SUBS) return std::nullopt;
    } else {
      return std::nullopt;  // a marker in the middle
    }
  }
  return p;
}

// The modifier parameter of xterm and kitty: 1 + a bit set.
Modifiers modifiers_of(std::uint32_t m) {
  if (m <= 1) return Modifiers::None;
  return static_cast<Modifiers>((m - 1) & 0x3F);  // drop Caps Lock and Num Lock
}

std::optional<KeyKind> kind_of(std::uint32_t k) {
  switch (k) {
    case 0:
    case 1: return KeyKind::Press;
    case 2: return KeyKind::Repeat;
    case 3: return KeyKind::Release;
    default: return std::nullopt;
  }
}

// A key given as a Unicode code by modifyOtherKeys or the kitty protocol.
std::optional<Key> key_of_code(std::uint32_t c) {
  switch (c) {
    case 13: return KeyName::Enter;
    case 9: return KeyName::Tab;
    case 8:
    case 127: return KeyName::Backspace;
    case 27: return KeyName::Escape;
    default: break;
  }
  // Kitty's numbers for keys without a character of their own.
  if (c >= 57376 && c <= 57398) return Key::function(static_cast<std::uint8_t>(13 + (c - 57376)));
  if (c >= 57399 && c <= 57408) return Key::character(U'0' + (c - 57399));
  switch (c) {
    case 57409: return Key::character(U'.');
    case 57410: return Key::character(U'/');
    case 57411: return Key::character(U'*');
    case 57412: return Key::character(U'-');
    case 57413: return Key::character(U'+');
    case 57414: return KeyName::Enter;
    case 57415: return Key::character(U'=');
    case 57416: return Key::character(U',');
    case 57417: return KeyName::Left;
    case 57418: return KeyName::Right;
    case 57419: return KeyName::Up;
    case 57420: return KeyName::Down;
    case 57421: return KeyName::PageUp;
    case 57422: return KeyName::PageDown;
    case 57423: return KeyName::Home;
    case 57424: return KeyName::End;
    case 57425: return KeyName::Insert;
    case 57426: return KeyName::Delete;
    default: break;
  }
  // Other controls, kitty's remaining private keys (modifiers alone, media
  // keys), surrogates and non-characters are not text.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return std::nullopt;
  if (c >= 57344 && c <= 63743) return std::nullopt;
  if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;
  if (c > 0x10FFFF) return std::nullopt;
  return Key::character(static_cast<char32_t>(c));
}

std::optional<Key> key_of_tilde(std::uint32_t n) {
  switch (n) {
    case 1:
    case 7: return KeyName::Home;
    case 2: return KeyName::Insert;
    case 3: return KeyName::Delete;
    case 4:
    case 8: return KeyName::End;
    case 5: return KeyName::PageUp;
    case 6: return KeyName::PageDown;
    default: break;
  }
  // F1..F20 skip 16, 22, 27 and 30 for historical reasons.
  static constexpr std::array<std::uint8_t, 35> F = {
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 0, 11, 12, 13, 14, 0, 15, 16, 0, 17, 18, 19, 20,
  };
  if (n < F.size() && F[n] != 0) return Key::function(F[n]);
  return std::nullopt;
}

// The final byte of CSI / SS3 key forms without a number.
std::optional<Key> key_of_letter(char c) {
  switch (c) {
    case 'A': return KeyName::Up;
    case 'B': return KeyName::Down;
    case 'C': return KeyName::Right;
    case 'D': return KeyName::Left;
    case 'H': return KeyName::Home;
    case 'F': return KeyName::End;
    case 'P': return Key::function(1);
    case 'Q': return Key::function(2);
    case 'R': return Key::function(3);
    case 'S': return Key::function(4);
    case 'Z': return KeyName::BackTab;
    default: return std::nullopt;
  }
}

Mouse mouse_of(std::uint32_t b, bool release, int x, int y) {
  Mouse m;
  m.x = x;
  m.y = y;
  if (b & 4) m.mods |= Modifiers::Shift;
  if (b & 8) m.mods |= Modifiers::Alt;
  if (b & 16) m.mods |= Modifiers::Ctrl;
  const std::uint32_t button = b & 3;
  if (b & 64) {
    static constexpr std::array<Mouse::Action, 4> WHEEL = {Mouse::Action::ScrollUp, Mouse::Action::ScrollDown,
                                                           Mouse::Action::ScrollLeft, Mouse::Action::ScrollRight};
    m.action = WHEEL[button];
  } else if (b & 32) {
    m.action = button == 3 ? Mouse::Action::Move : Mouse::Action::Drag;
    m.button = static_cast<std::uint8_t>(button == 3 ? 0 : button);
  } else {
    m.action = release || button == 3 ? Mouse::Action::Release : Mouse::Action::Press;
    m.button = static_cast<std::uint8_t>(button == 3 ? 0 : button);
  }
  return m;
}

// `s` starts with ESC [.
Decoded decode_csi(std::string_view s) {
  auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // Scanning stops at MAX_SEQUENCE whether or not more bytes have arrived,
  // so the outcome does not depend on how the bytes were split into reads.
  const std::size_t limit = std::min(s.size(), MAX_SEQUENCE);
  std::size_t i = 2;
  while (i < limit && byte_at(i) >= 0x30 && byte_at(i) <= 0x3F) ++i;
  const std::size_t params_end = i;
  while (i < limit && byte_at(i) >= 0x20 && byte_at(i) <= 0x2F) ++i;
  if (i >= limit) return i >= MAX_SEQUENCE ? dropped(MAX_SEQUENCE) : incomplete();
  // A byte that cannot be part of the sequence ends it: drop what came
  // before and decode that byte afresh (it may be the next key).
  if (byte_at(i) < 0x40 || byte_at(i) > 0x7E) return dropped(i);
  const char final = s[i];
  const std::size_t length = i + 1;
  if (i != params_end) return dropped(length);  // intermediate bytes: nothing we asked for

  const std::string_view raw = s.substr(2, params_end - 2);
  if (raw.empty() && final == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (s.size() < length + 1) return incomplete();
    const char f = s[length];
    // Another letter is an unknown key of the same form, not typed text.
    if (f < 'A' || f > 'E') return dropped(f >= 0x40 && f <= 0x7E ? length + 1 : length);
    return key(length + 1, Key::function(static_cast<std::uint8_t>(f - 'A' + 1)));
  }
  if (raw.empty() && final == 'M') {  // X10 mouse: three raw bytes follow
    if (s.size() < length + 3) return incomplete();
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[length + k])); };
    if (byte(0) < 32 || byte(1) < 33 || byte(2) < 33) return dropped(length + 3);
    const std::uint32_t b = byte(0) - 32;
    return event(length + 3, mouse_of(b, false, static_cast<int>(byte(1)) - 33, static_cast<int>(byte(2)) - 33));
  }
  const auto p = parse_params(raw);
  if (!p) return dropped(length);

  if (p->marker == '<' && (final == 'M' || final == 'm') && p->count == 3) {
    if (p->get(1) == 0 || p->get(2) == 0) return dropped(length);
    return event(length, mouse_of(p->get(0), final == 'm', static_cast<int>(p->get(1)) - 1,
                                  static_cast<int>(p->get(2)) - 1));
  }
  if (p->marker != 0) return dropped(length);  // replies to queries, never keys

  const auto mods = modifiers_of(p->get(1));
  const auto kind = kind_of(p->get(1, 1));
  if (!kind) return dropped(length);

  switch (final) {
    case '~': {
      const std::uint32_t n = p->get(0);
      if (n == 200) {  // bracketed paste: everything up to the end mark
        const std::size_t end = s.find(PASTE_END, length);
        if (end == std::string_view::npos) return incomplete();
        return event(end + PASTE_END.size(), Paste{text::to_valid_utf8(s.substr(length, end - length))});
      }
      if (n == 27) {  // xterm modifyOtherKeys: CSI 27 ; mod ; code ~
        if (p->count != 3) return dropped(length);
        const auto k = key_of_code(p->get(2));
        if (!k) return dropped(length);
        return key(length, *k, mods);
      }
      const auto k = key_of_tilde(n);
      if (!k || p->count > 2) return dropped(length);
      return key(length, *k, mods, *kind);
    }
    case 'u': {  // kitty: CSI code[:alternates] ; mod[:kind] [; text] u
      const auto k = key_of_code(p->get(0));
      if (!k || p->count > 3) return dropped(length);
      return key(length, *k, mods, *kind);
    }
    case 'I':
    case 'O':
      if (!raw.empty()) return dropped(length);
      return event(length, Focus{final == 'I'});
    default: {
      const auto k = key_of_letter(final);
      // The number, when present, is 1: CSI 1 ; 5 H is Ctrl+Home.
      if (!k || p->count > 2 || (p->get(0) > 1)) return dropped(length);
      return key(length, *k, mods, *kind);
    }
  }
}

// `s` starts with ESC O: the application-mode arrows and F1..F4, optionally
// with a modifier digit (ESC O 5 P).
Decoded decode_ss3(std::string_view s) {
  std::size_t i = 2;
  std::uint32_t m = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 5) m = m * 10 + static_cast<std::uint32_t>(s[i++] - '0');
  if (i >= s.size()) return incomplete();
  const char c = s[i];
  if (c == 'M') return key(i + 1, KeyName::Enter, modifiers_of(m));
  const auto k = key_of_letter(c);
  if (!k || c == 'Z') return dropped(i + 1);
  return key(i + 1, *k, modifiers_of(m));
}

Decoded with_alt(Decoded d, std::size_t prefix) {
  if (d.status == Decoded::Status::Incomplete) return d;
  d.length += prefix;
  if (auto* k = std::get_if<KeyEvent>(&d.event); k && d.status == Decoded::Status::Event) {
    k->mods |= Modifiers::Alt;
    *k = normalized(*k);
  } else if (d.status == Decoded::Status::Event) {
    d = dropped(d.length);  // ESC before a mouse report or paste: broken
  }
  return d;
}

Decoded decode_escape(std::string_view s) {
  if (s.size() == 1) return incomplete();  // a lone ESC: the caller decides when it is the Escape key
  const char c = s[1];
  if (c == '[') return decode_csi(s);
  if (c == 'O') return decode_ss3(s);
  if (c == '\x1b') {
    if (s.size() == 2) return incomplete();
    // ESC ESC [ ... is Alt with a key sequence; otherwise Alt+Escape.
    if (s[2] == '[' || s[2] == 'O') return with_alt(decode_escape(s.substr(1)), 1);
    return key(2, KeyName::Escape, Modifiers::Alt);
  }
  return with_alt(decode(s.substr(1)), 1);
}

}  // namespace

Decoded decode(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  if (b == 0x1B) return decode_escape(s);
  if (b < 0x20 || b == 0x7F) return event(1, normalized(control_key(b)));
  if (b < 0x80) return key(1, Key::character(b));
  const int n = utf8_length(s);
  if (n == 0) return incomplete();
  if (n < 0) return dropped(static_cast<std::size_t>(-n));
  std::size_t at = 0;
  const char32_t c = text::next_scalar(s.substr(0, static_cast<std::size_t>(n)), at);
  if (c >= 0x80 && c < 0xA0) return dropped(static_cast<std::size_t>(n));  // C1 controls are not text
  return key(static_cast<std::size_t>(n), Key::character(c));
}

void Decoder::feed(std::string_view bytes) {
  const std::size_t before = pending_.size();
  pending_.append(bytes);
  // A paste left open by the last read waits only for its end mark: look
  // for it where it may be, in the new bytes and just before them, rather
  // than decode the whole paste again on every read of a long one.
  if (before > PASTE_START.size() && pending_.starts_with(PASTE_START)) {
    const std::size_t from = std::max(PASTE_START.size(), before - std::min(before, PASTE_END.size() - 1));
    if (pending_.find(PASTE_END, from) == std::string::npos) return;
  }
  decode_pending();
}

void Decoder::decode_pending() {
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    Decoded d = decode(std::string_view(pending_).substr(pos));
    if (d.status == Decoded::Status::Incomplete) break;
    if (d.status == Decoded::Status::Event) events_.push_back(std::move(d.event));
    pos += d.length;
  }
  pending_.erase(0, pos);
}

Event Decoder::take_event() {
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

bool Decoder::waiting_for_escape() const { return pending_ == "\x1b" || pending_ == "\x1b\x1b"; }

void Decoder::flush_escape() {
  if (!waiting_for_escape()) return;
  const bool alt = pending_.size() == 2;
  pending_.clear();
  events_.push_back(KeyEvent{KeyName::Escape, alt ? Modifiers::Alt : Modifiers::None, KeyKind::Press});
}

}  // namespace term

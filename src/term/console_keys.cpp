#include "term/console_keys.hpp"


namespace term {
namespace {

// Virtual-key codes (winuser.h), spelled out so this builds anywhere.
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_PAGE_UP = 0x21;
constexpr std::uint16_t VK_PAGE_DOWN = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_F1 = 0x70;
constexpr std::uint16_t VK_F12 = 0x7B;

// xterm's form of a key: the final byte after CSI with "1;mod" when
// modified (SS3 when not, for the keys that use it), or a number before "~".
struct Form {
  char final = 0;  // A, B, C, D, H, F, P, Q, R, S; 0 for a "~" key
  int number = 0;  // of a "~" key
  bool ss3 = false;
};

Form form_of(std::uint16_t vk) {
  switch (vk) {
    case VK_UP: return {'A'};
    case VK_DOWN: return {'B'};
    case VK_RIGHT: return {'C'};
    case VK_LEFT: return {'D'};
    case VK_HOME: return {'H'};
    case VK_END: return {'F'};
    case VK_INSERT: return {0, 2};
    case VK_DELETE: return {0, 3};
    case VK_PAGE_UP: return {0, 5};
    case VK_PAGE_DOWN: return {0, 6};
    default: break;
  }
  if (vk >= VK_F1 && vk <= VK_F12) {
    static constexpr int TILDE_NUMBERS[] = {15, 17, 18, 19, 20, 21, 23, 24};  // F5 to F12
    const int n = vk - VK_F1;
    if (n < 4) return {static_cast<char>('P' + n), 0, true};
    return {0, TILDE_NUMBERS[n - 4]};
  }
  return {};
}

}  // namespace

std::string console_key_sequence(std::uint16_t virtual_key, char16_t unit, std::uint32_t control_state) {
  const bool shift = control_state & CONSOLE_SHIFT;
  const bool alt = control_state & (CONSOLE_LEFT_ALT | CONSOLE_RIGHT_ALT);
  const bool ctrl = control_state & (CONSOLE_LEFT_CTRL | CONSOLE_RIGHT_CTRL);
  // A console that does not translate keys sends Shift+Tab as a plain tab.
  if (virtual_key == VK_TAB && unit == u'\t') return shift ? "\x1b[Z" : "";
  if (unit != 0) return "";
  const Form form = form_of(virtual_key);
  if (form.final == 0 && form.number == 0) return "";
  const int mod = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
  std::string out = "\x1b";
  if (form.number != 0) {
    out.push_back('[');
    out.append(std::to_string(form.number));
    if (mod > 1) out.append(";").append(std::to_string(mod));
    out.push_back('~');
  } else if (mod > 1) {
    out.append("[1;").append(std::to_string(mod)).push_back(form.final);
  } else {
    out.push_back(form.ss3 ? 'O' : '[');
    out.push_back(form.final);
  }
  return out;
}

}  // namespace term

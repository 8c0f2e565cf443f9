#pragma once
// Colours and text attributes of terminal cells.
#include <bit>
#include <cstdint>

namespace term {

// Unset (the cell keeps what it had, or the terminal's default when the cell
// is blank), a 24-bit colour, or the terminal's bright white (SGR 97/107).
// Unused channels are always zero, so equal colours are equal bytes.
class Color {
 public:
  enum class Kind : std::uint8_t { Unset, Rgb, White };

  constexpr Color() = default;
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, r, g, b}; }
  static constexpr Color white() { return {Kind::White, 0, 0, 0}; }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_set() const { return kind_ != Kind::Unset; }
  constexpr std::uint8_t r() const { return r_; }
  constexpr std::uint8_t g() const { return g_; }
  constexpr std::uint8_t b() const { return b_; }
  // Equal colours are equal bytes, so one compare of all four does.
  constexpr bool operator==(const Color& o) const {
    return std::bit_cast<std::uint32_t>(*this) == std::bit_cast<std::uint32_t>(o);
  }

 private:
  constexpr Color(Kind k, std::uint8_t r, std::uint8_t g, std::uint8_t b) : kind_(k), r_(r), g_(g), b_(b) {}
  Kind kind_ = Kind::Unset;
  std::uint8_t r_ = 0, g_ = 0, b_ = 0;
};

// A style is drawn as a patch over what a cell already has: a set colour
// replaces the cell's, an unset one keeps it; a true attribute turns it on,
// a false one leaves the cell's as it was. Only blanking clears a cell.
// Built by chaining (`Style{}.with_fg(c).with_bold()`), since designated
// initializers that leave fields out trip -Wmissing-field-initializers.
struct Style {
  Color fg;
  Color bg;
  bool bold = false;
  bool italic = false;
  bool underlined = false;

  constexpr Style with_fg(Color c) const { return set(&Style::fg, c); }
  constexpr Style with_bg(Color c) const { return set(&Style::bg, c); }
  constexpr Style with_bold(bool on = true) const { return set(&Style::bold, on); }
  constexpr Style with_italic(bool on = true) const { return set(&Style::italic, on); }
  constexpr Style with_underlined(bool on = true) const { return set(&Style::underlined, on); }
  bool operator==(const Style&) const = default;

 private:
  template <class T>
  constexpr Style set(T Style::*field, T value) const {
    Style s = *this;
    s.*field = value;
    return s;
  }
};

// `over` drawn on top of `base`.
constexpr Style patch(Style base, Style over) {
  if (over.fg.is_set()) base.fg = over.fg;
  if (over.bg.is_set()) base.bg = over.bg;
  base.bold = base.bold || over.bold;
  base.italic = base.italic || over.italic;
  base.underlined = base.underlined || over.underlined;
  return base;
}

}  // namespace term

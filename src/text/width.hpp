#pragma once
// How many terminal cells a character takes.

namespace text {

// 0 for combining and zero-width characters (and controls, which callers draw
// their own way), 2 for East Asian wide and fullwidth characters, else 1.
int char_width(char32_t c);

inline constexpr char32_t ZERO_WIDTH_JOINER = U'\u200D';

// Whether U+200D joins `c` to an emoji before it (Extended_Pictographic).
bool is_pictograph(char32_t c);

// How a row shows ZERO WIDTH JOINER. Between two emoji it joins them into
// one picture in the first one's cells, as tmux and the terminals that join
// emoji show it. Anywhere else it is not drawn: tmux joins the next
// non-ASCII character written after a joiner, wherever the cursor has gone
// meanwhile, to the cell on its left, so "a\u200Db" put its screen out of
// step with ours; between letters a terminal's cells join nothing anyway.
// Fed every character of a row in order.
class Joining {
 public:
  enum class Place {
    cell,    // cells of its own
    mark,    // onto the cell before, as a combining mark
    joined,  // onto the cell before, after a joiner
    hidden,  // not drawn
  };
  // Where `c` goes; `width` is the cells it takes on its own (0 for a mark).
  Place place(char32_t c, int width) {
    if (c < 0x80) {
      last_ = 0;
      joiner_ = false;
      return width == 0 ? Place::mark : Place::cell;
    }
    if (c == ZERO_WIDTH_JOINER) {
      joiner_ = last_ != 0 && is_pictograph(last_);
      return Place::hidden;
    }
    if (joiner_) {
      joiner_ = false;
      if (is_pictograph(c)) {
        last_ = c;
        return Place::joined;
      }
    }
    if (width == 0) return Place::mark;
    last_ = c;
    return Place::cell;
  }
  // The cells `c` takes in the row.
  int cells(char32_t c, int width) { return place(c, width) == Place::cell ? width : 0; }

 private:
  char32_t last_ = 0;  // the character of the last cell; 0 after ASCII
  bool joiner_ = false;
};

}  // namespace text

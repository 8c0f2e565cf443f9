#pragma once
// A document's bytes as a gap buffer: an edit moves only the bytes between
// the last edit and this one, never the rest of the text, so a key at the
// start of an 8 MiB file costs what one at its end does. Bytes are handed
// out contiguous where something needs them so (a line for drawing or the
// highlighter, the whole text for saving): `view` first moves the gap out
// of the range asked for, which moves only bytes of that range.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace gui {

class DocumentText {
 public:
  DocumentText() = default;
  explicit DocumentText(std::string text) : bytes_(std::move(text)), gap_(bytes_.size()) {}
  DocumentText& operator=(std::string text);

  std::size_t size() const { return bytes_.size() - gap_length_; }
  bool empty() const { return size() == 0; }
  char operator[](std::size_t i) const { return bytes_[i < gap_ ? i : i + gap_length_]; }

  // Bytes [from, to) in one piece. A view stays valid until the text is
  // edited or a range overlapping it is asked for.
  std::string_view view(std::size_t from, std::size_t to) const;
  std::string_view view() const { return view(0, size()); }
  // Copies, which leave the gap where it is.
  std::string substr(std::size_t from, std::size_t count) const;
  void append_to(std::string& out, std::size_t from, std::size_t count) const;
  std::string str() const { return substr(0, size()); }

  // The bytes at `at` are `s` (false past the end).
  bool matches(std::size_t at, std::string_view s) const;
  bool starts_with(std::string_view s) const { return matches(0, s); }
  // The first `c` at or after `from`, or npos.
  std::size_t find(char c, std::size_t from = 0) const;

  void replace(std::size_t byte, std::size_t removed, std::string_view inserted);
  // Bytes held beside the text: the gap.
  std::size_t spare() const { return gap_length_; }

  friend bool operator==(const DocumentText& a, std::string_view b) { return a.size() == b.size() && a.matches(0, b); }
  friend std::ostream& operator<<(std::ostream& out, const DocumentText& t) { return out << t.str(); }

 private:
  void move_gap(std::size_t to) const;
  void regrow(std::size_t need);

  // The text is bytes_[0, gap_) then bytes_[gap_ + gap_length_, end). Moving
  // the gap changes no byte of the text, hence `mutable`.
  mutable std::string bytes_;
  mutable std::size_t gap_ = 0;
  std::size_t gap_length_ = 0;
};

}  // namespace gui

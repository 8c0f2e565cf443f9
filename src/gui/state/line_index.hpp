#pragma once
// Where each line of a text begins, kept up to date edit by edit so that a
// key in an 8 MiB document never rescans it.
#include <cstddef>
#include <string_view>
#include <vector>

#include "gui/state/document_text.hpp"

namespace gui {

class LineIndex {
 public:
  LineIndex() : starts_{0} {}

  void rebuild(std::string_view text);
  // `removed` bytes at `byte` were replaced by `inserted` (already in the text).
  void replaced(std::size_t byte, std::size_t removed, std::string_view inserted);

  // A text ending in "\n" has one more, empty, line after it.
  std::size_t count() const { return starts_.size(); }
  std::size_t start(std::size_t line) const { return starts_[line]; }
  // The end of the line's content: before its "\n", and before a "\r" that
  // precedes that "\n".
  std::size_t content_end(std::string_view text, std::size_t line) const;
  std::size_t content_end(const DocumentText& text, std::size_t line) const;
  std::size_t line_of(std::size_t byte) const;

 private:
  std::vector<std::size_t> starts_;
};

}  // namespace gui

#pragma once
// What a document's text was when last read from or written to its file,
// held without a second copy of the text: outside the windows that edits
// have touched since, the text still is that content, so only the saved
// bytes of those windows are kept. Every change of the text goes through
// `replace`; a change it did not see makes the text count as modified
// until it is marked saved again, never the other way round.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/state/document_text.hpp"

namespace gui {

class SavedText {
 public:
  // The text as it is now is the saved content (read, written or discarded).
  void mark(const DocumentText& text);
  // Nothing is known any more: modified until marked again.
  void forget();
  // The text was handed over from elsewhere: a length other than the one
  // last seen means a change went by unseen.
  void seen(const DocumentText& text);

  // Replaces text[byte, byte + removed) by `inserted`, keeping the saved
  // bytes of that range first. O(the edit and the window it joins).
  void replace(DocumentText& text, std::size_t byte, std::size_t removed, std::string_view inserted);

  // Exact: the text's bytes differ from the saved content. Cheap while the
  // lengths differ or one window holds every change; otherwise it compares
  // the span from the first window to the last, once per change.
  bool differs(const DocumentText& text) const;

  // The saved content rebuilt, or nothing when it is no longer known.
  std::optional<std::string> content(const DocumentText& text) const;
  // Saved bytes held for the windows: what this costs beside the text.
  std::size_t held_bytes() const;

 private:
  // A range of the current text whose saved bytes may differ from it.
  struct Window {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string saved;
    std::size_t end() const { return start + length; }
  };

  bool span_differs(const DocumentText& text) const;

  bool known_ = true;
  std::size_t size_ = 0;        // the text's length after the last change seen
  std::size_t saved_size_ = 0;  // the saved content's length
  std::vector<Window> windows_;  // in order, apart, none equal to its saved bytes
  mutable std::optional<bool> span_differs_;  // the answer for the windows as they are
};

}  // namespace gui

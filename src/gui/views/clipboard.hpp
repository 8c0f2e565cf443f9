#pragma once
// The code view's clipboard, as bytes with their length: ImGui's clipboard
// calls pass C strings, which a NUL in the text would cut. The shell puts
// the platform's clipboard behind it where it can read the whole text;
// without that it is ImGui's.
#include <string>
#include <string_view>

namespace gui {

struct ClipboardAccess {
  void* owner = nullptr;
  void (*copy)(void* owner, std::string_view bytes) = nullptr;
  std::string (*paste)(void* owner) = nullptr;
};

// From now on copy and paste go through `access`; an empty one restores ImGui's.
void set_clipboard_access(ClipboardAccess access);

void copy_to_clipboard(std::string_view bytes);
// Empty when the clipboard holds no text.
std::string clipboard_text();

}  // namespace gui

#pragma once
// The X11 clipboard with the text's real length. GLFW hands the clipboard
// over as a C string, so a NUL in another program's text cut the paste
// there, and it waits without end for an owner that never answers. Here
// the CLIPBOARD selection is converted on a connection of our own, with a
// small hidden window of its own, so GLFW's events are never taken from
// it; what we copied ourselves comes back from our own copy.
#include <chrono>
#include <string>
#include <string_view>

struct GLFWwindow;
struct _XDisplay;

namespace gui {

class X11Clipboard {
 public:
  explicit X11Clipboard(GLFWwindow* window) : window_(window) {}
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  void copy(std::string_view bytes);
  // The clipboard's text as UTF-8 from the owner (Latin-1 converted), empty
  // when there is none or the owner does not answer in time.
  std::string paste();

  // The code view's copy and paste, and ImGui's own (its text fields), go
  // here from now on, so that our own copy is always known.
  void install();
  // Before the window goes.
  void uninstall();

 private:
  enum class Outcome { got, refused, failed, timed_out };
  Outcome convert(std::string& out);
  Outcome convert_to(unsigned long target, std::string& out);
  Outcome read_incrementally(std::string& out);
  bool open_reader();
  void close_reader();

  // How long an owner may leave a request unanswered, and a whole transfer's limit.
  static constexpr std::chrono::milliseconds ANSWER_TIME{1000};
  static constexpr std::chrono::milliseconds TRANSFER_TIME{5000};

  GLFWwindow* window_;
  std::string copied_;             // our last copy, NULs and all
  unsigned long copy_owner_ = 0;   // the window GLFW owns the selection with
  std::string for_imgui_;          // what ImGui's text fields were last handed
  _XDisplay* reader_ = nullptr;    // our own connection, opened on first paste
  unsigned long reader_window_ = 0;
  unsigned long clipboard_ = 0, property_ = 0, utf8_string_ = 0, incr_ = 0;
  std::chrono::steady_clock::time_point transfer_end_;
};

}  // namespace gui

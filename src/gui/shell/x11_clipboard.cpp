#include "gui/shell/x11_clipboard.hpp"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "gui/views/clipboard.hpp"
#include "imgui.h"
#include "text/utf8.hpp"

namespace gui {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for an event of ours that `wanted` accepts, until `deadline`.
template <typename Wanted>
bool wait_for(Display* d, XEvent& ev, Clock::time_point deadline, Wanted wanted) {
  auto check = [](Display*, XEvent* e, XPointer arg) -> Bool { return (*reinterpret_cast<Wanted*>(arg))(*e); };
  for (;;) {
    if (XCheckIfEvent(d, &ev, check, reinterpret_cast<XPointer>(&wanted))) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) < 0 && errno != EINTR) return false;
  }
}

// The property's value, deleted once read; `type` None when it is absent.
struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;
};

Property take_property(Display* d, Window w, Atom property) {
  Property p;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The whole value at once: the length is in 32-bit units.
  if (XGetWindowProperty(d, w, property, 0, LONG_MAX / 4, True, AnyPropertyType, &p.type, &p.format, &items, &after,
                         &data) != Success) {
    return {};
  }
  if (data) {
    if (p.format == 8) p.bytes.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  return p;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char b : bytes) text::append_utf8(out, static_cast<unsigned char>(b));
  return out;
}

}  // namespace

X11Clipboard::~X11Clipboard() { close_reader(); }

void X11Clipboard::install() {
  set_clipboard_access({this, [](void* self, std::string_view bytes) { static_cast<X11Clipboard*>(self)->copy(bytes); },
                        [](void* self) { return static_cast<X11Clipboard*>(self)->paste(); }});
  ImGuiPlatformIO& io = ImGui::GetPlatformIO();
  io.Platform_ClipboardUserData = this;
  io.Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) {
    static_cast<X11Clipboard*>(ImGui::GetPlatformIO().Platform_ClipboardUserData)->copy(text);
  };
  io.Platform_GetClipboardTextFn = [](ImGuiContext*) -> const char* {
    auto* self = static_cast<X11Clipboard*>(ImGui::GetPlatformIO().Platform_ClipboardUserData);
    self->for_imgui_ = self->paste();
    return self->for_imgui_.c_str();
  };
}

void X11Clipboard::uninstall() {
  set_clipboard_access({});
  ImGuiPlatformIO& io = ImGui::GetPlatformIO();
  io.Platform_SetClipboardTextFn = nullptr;
  io.Platform_GetClipboardTextFn = nullptr;
  io.Platform_ClipboardUserData = nullptr;
}

void X11Clipboard::copy(std::string_view bytes) {
  copied_ = bytes;
  // Other programs get the text up to a NUL: GLFW serves it as a C string.
  glfwSetClipboardString(window_, copied_.c_str());
  Display* d = glfwGetX11Display();
  copy_owner_ = d ? XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)) : None;
}

std::string X11Clipboard::paste() {
  Display* d = glfwGetX11Display();
  if (!d) {
    const char* text = glfwGetClipboardString(window_);
    return text ? text : "";
  }
  const Window owner = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
  if (owner == None) return {};
  // Asking our own window would wait on ourselves: GLFW answers only
  // between frames.
  if (owner == copy_owner_) return copied_;
  std::string out;
  switch (convert(out)) {
    case Outcome::got:
      return out;
    case Outcome::refused:
    case Outcome::timed_out:
      // GLFW would ask the same owner, and would wait for it without end.
      return {};
    case Outcome::failed:
      break;
  }
  const char* text = glfwGetClipboardString(window_);
  return text ? text : "";
}

bool X11Clipboard::open_reader() {
  if (reader_) return true;
  Display* glfw = glfwGetX11Display();
  reader_ = XOpenDisplay(glfw ? DisplayString(glfw) : nullptr);
  if (!reader_) return false;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  reader_window_ = XCreateWindow(reader_, DefaultRootWindow(reader_), -10, -10, 1, 1, 0, 0, InputOnly,
                                 CopyFromParent, CWEventMask, &attributes);
  clipboard_ = XInternAtom(reader_, "CLIPBOARD", False);
  property_ = XInternAtom(reader_, "TESSARY_CLIPBOARD", False);
  utf8_string_ = XInternAtom(reader_, "UTF8_STRING", False);
  incr_ = XInternAtom(reader_, "INCR", False);
  return true;
}

void X11Clipboard::close_reader() {
  if (!reader_) return;
  XDestroyWindow(reader_, reader_window_);
  XCloseDisplay(reader_);
  reader_ = nullptr;
  reader_window_ = 0;
}

X11Clipboard::Outcome X11Clipboard::convert(std::string& out) {
  if (!open_reader()) return Outcome::failed;
  // Events left from an earlier paste would be taken for this one's.
  XSync(reader_, True);
  transfer_end_ = Clock::now() + TRANSFER_TIME;
  Outcome outcome = Outcome::refused;
  // The targets GLFW asks for, in its order: UTF-8, then Latin-1.
  for (const Atom target : {static_cast<Atom>(utf8_string_), XA_STRING}) {
    outcome = convert_to(target, out);
    if (outcome != Outcome::refused) break;
  }
  // A late answer must not reach the next paste: a new connection starts clean.
  if (outcome == Outcome::timed_out) close_reader();
  return outcome;
}

X11Clipboard::Outcome X11Clipboard::convert_to(unsigned long target, std::string& out) {
  XDeleteProperty(reader_, reader_window_, property_);
  XConvertSelection(reader_, clipboard_, target, property_, reader_window_, CurrentTime);
  XFlush(reader_);
  XEvent ev;
  const Window window = reader_window_;
  const auto deadline = std::min(Clock::now() + ANSWER_TIME, transfer_end_);
  if (!wait_for(reader_, ev, deadline,
                [window](const XEvent& e) { return e.type == SelectionNotify && e.xselection.requestor == window; })) {
    return Outcome::timed_out;
  }
  if (ev.xselection.property == None) return Outcome::refused;
  Property p = take_property(reader_, reader_window_, property_);
  if (p.type == incr_) {
    const Outcome outcome = read_incrementally(out);
    if (outcome == Outcome::got && target == XA_STRING) out = latin1_to_utf8(out);
    return outcome;
  }
  if (p.type != target || p.format != 8) return Outcome::refused;
  out = target == XA_STRING ? latin1_to_utf8(p.bytes) : std::move(p.bytes);
  return Outcome::got;
}

X11Clipboard::Outcome X11Clipboard::read_incrementally(std::string& out) {
  // Deleting the INCR property (done) asks for the first piece; each piece
  // read and deleted asks for the next; an empty one ends the text.
  out.clear();
  const Window window = reader_window_;
  const Atom property = property_;
  for (;;) {
    XEvent ev;
    const auto deadline = std::min(Clock::now() + ANSWER_TIME, transfer_end_);
    if (!wait_for(reader_, ev, deadline, [window, property](const XEvent& e) {
          return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                 e.xproperty.state == PropertyNewValue;
        })) {
      return Outcome::timed_out;
    }
    const Property piece = take_property(reader_, reader_window_, property_);
    // A notice of a value already read (the INCR one, or a piece taken
    // before its notice came) finds the property gone.
    if (piece.type == None) continue;
    if (piece.bytes.empty()) return Outcome::got;
    out += piece.bytes;
  }
}

}  // namespace gui

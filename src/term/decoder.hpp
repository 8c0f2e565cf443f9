#pragma once
// Turning the bytes a terminal sends into events. Pure: no I/O, no clock.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "term/event.hpp"

namespace term {

// How long a lone ESC byte waits for a following byte before it counts as
// the Escape key (a terminal sends a whole sequence in one burst).
inline constexpr int ESCAPE_TIMEOUT_MS = 25;

// Outcome of decoding the front of a byte string.
struct Decoded {
  enum class Status {
    Event,       // `event` is set; `length` bytes were used
    Dropped,     // `length` bytes were an unknown or broken sequence; nothing to report
    Incomplete,  // the bytes are the start of something longer: wait for more
  };
  Status status = Status::Incomplete;
  std::size_t length = 0;
  Event event;
};

// Decodes one event from the front of `bytes` (which must not be empty).
// Understands UTF-8 text, C0 controls as Ctrl+key, ESC as an Alt prefix, the
// xterm CSI/SS3 key forms with modifier parameters, xterm modifyOtherKeys
// (CSI 27;mod;code~), the kitty keyboard protocol (CSI code;mod:kind u),
// focus reports, SGR and X10 mouse reports and bracketed paste.
// A lone ESC at the end is Incomplete; see Decoder::flush_escape.
Decoded decode(std::string_view bytes);

// Incremental decoding over reads that may split a sequence anywhere.
class Decoder {
 public:
  // Appends bytes from the terminal and decodes every complete event.
  void feed(std::string_view bytes);

  // The next decoded event, if any, in arrival order.
  bool has_event() const { return !events_.empty(); }
  Event take_event();

  // True when all that is pending is a lone ESC (possibly after an Alt
  // prefix): the caller should wait at most ESCAPE_TIMEOUT_MS for more bytes
  // and call flush_escape if none came. For any other incomplete sequence
  // the caller waits without a time-out.
  bool waiting_for_escape() const;

  // No byte followed the pending ESC in time: it is the Escape key.
  void flush_escape();

  // Bytes kept for an incomplete sequence.
  std::size_t pending_size() const { return pending_.size(); }

 private:
  void decode_pending();

  std::string pending_;
  std::deque<Event> events_;
};

}  // namespace term

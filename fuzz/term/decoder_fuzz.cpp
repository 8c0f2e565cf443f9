// libFuzzer target for the key decoder. Build and run with fuzz/term/build.sh.
//
// Checks, for any bytes: nothing crashes; feeding them in arbitrary pieces
// gives the same events as feeding them at once; every event holds valid
// data (keys are Unicode scalars that are not controls, pasted text is
// valid UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "term/decoder.hpp"
#include "text/utf8.hpp"

namespace {

std::vector<term::Event> drain(term::Decoder& d) {
  std::vector<term::Event> out;
  while (d.has_event()) out.push_back(d.take_event());
  return out;
}

void check(const term::Event& e) {
  if (const auto* k = std::get_if<term::KeyEvent>(&e)) {
    if (k->code.name == term::KeyName::Char) {
      const char32_t c = k->code.ch;
      const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
      if ((control && c != 0x20) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) std::abort();
    }
  } else if (const auto* p = std::get_if<term::Paste>(&e)) {
    if (!text::is_valid_utf8(p->text)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the size of the pieces.
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  term::Decoder whole;
  whole.feed(bytes);
  const auto expected = drain(whole);

  term::Decoder split;
  std::vector<term::Event> got;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    split.feed(bytes.substr(at, piece));
    for (auto& e : drain(split)) got.push_back(std::move(e));
  }
  if (got != expected || split.pending_size() != whole.pending_size()) std::abort();
  for (const auto& e : got) check(e);

  // A time-out on a pending lone ESC must leave nothing behind.
  if (split.waiting_for_escape()) {
    split.flush_escape();
    if (split.pending_size() != 0 || !split.has_event()) std::abort();
  }
  return 0;
}

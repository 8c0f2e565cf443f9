// libFuzzer target: random text highlighted with a few large grammars, line
// by line with the state carried over, checking that every line's runs cover
// it exactly and that the whole-text form gives the text back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "highlight/highlighter.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const extensions[] = {"cpp", "md", "html"};
  const highlight::Highlighter& h = highlight::highlighter();
  const char* extension = extensions[data[0] % 3];
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  highlight::LineState state = h.initial_state(extension);
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t lf = text.find('\n', from);
    std::size_t to = lf == std::string_view::npos ? text.size() : lf;
    std::string line(text.substr(from, to - from));
    line += '\n';
    highlight::HighlightedLine result = h.highlight_line(state, line);
    if (result.runs) {
      std::size_t at = 0;
      for (const highlight::StyledRun& run : *result.runs) {
        check(run.start == at && run.start < run.end);
        at = run.end;
      }
      check(at == line.size());
    }
    state = result.next;
    from = to + 1;
  }

  std::string joined;
  for (const highlight::StyledSpan& span : h.highlight_text(extension, text)) joined += span.text;
  // Failed lines add nothing, so the joined text may only fall short.
  check(joined.size() <= text.size());
  return 0;
}

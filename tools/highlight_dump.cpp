// highlight-dump <extension> <file>: prints what highlight_lines gives for every
// line of a file, one JSON object per line:
//   {"line": 0, "runs": [[start, end, "#rrggbb", "#rrggbb", flags], ...]}
// start/end count Unicode scalars of the line without its line feed. The run
// holding the "\n" that every line is highlighted with is cut at the line's end,
// and dropped when nothing else is left of it, so an empty line has no runs;
// "runs": null marks a line on which highlighting failed.
#include <cstdio>
#include <string>
#include <vector>

#include "buffer/buffer.hpp"
#include "highlight/highlighter.hpp"
#include "text/utf8.hpp"

namespace {

void append_hex(std::string& out, const highlight::Rgba& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  out += buf;
}

std::string line_json(std::size_t index, const std::string& line, const std::vector<highlight::StyledSpan>& spans) {
  std::string out = "{\"line\": " + std::to_string(index) + ", \"runs\": ";
  if (spans.empty()) return out + "null}";
  const std::size_t length = text::char_count(line);
  out += '[';
  std::size_t start = 0;
  bool first = true;
  for (const highlight::StyledSpan& span : spans) {
    const std::size_t end_full = start + text::char_count(span.text);
    const std::size_t end = end_full < length ? end_full : length;
    if (start < end) {
      if (!first) out += ", ";
      first = false;
      out += '[' + std::to_string(start) + ", " + std::to_string(end) + ", \"";
      append_hex(out, span.style.foreground);
      out += "\", \"";
      append_hex(out, span.style.background);
      out += "\", " + std::to_string(span.style.font) + ']';
    }
    start = end_full;
  }
  return out + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: highlight-dump <extension> <file>\n");
    return 2;
  }
  auto buffer = buffer::Buffer::open(argv[2]);
  if (!buffer) {
    std::fprintf(stderr, "highlight-dump: %s: %s\n", argv[2], buffer.error().message.c_str());
    return 1;
  }
  std::vector<std::string> lines;
  lines.reserve(buffer->line_count());
  for (std::size_t row = 0; row < buffer->line_count(); ++row) lines.emplace_back(buffer->line(row));

  const auto result = highlight::highlighter().highlight_lines(argv[1], lines, lines.size());
  std::string out;
  for (std::size_t i = 0; i < result.size(); ++i) {
    out += line_json(i, lines[i], result[i]);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

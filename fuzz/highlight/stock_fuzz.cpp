// libFuzzer target: our Oniguruma against the stock 6.9.8 (in onig-stock, a
// process of its own). Up to three patterns are built from the input out of
// pieces that reach our changes (assertion alternatives, repeats before a
// boundary, keyword alternatives, look-behinds, anchors), and a text; every
// pattern alone and the patterns as a set must give the same outcome on both
// sides from every start of the text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "stock/stock_process.hpp"

namespace {

constexpr const char* PIECES[] = {
    "(?:", "(?:", "(", "(", "(?=", "(?!", "(?<=", "(?<!", "(?>", "(?i:", "(?<n>", ")", ")", ")", ")",
    "|", "|", "|", "(?<=\\W)|(?=\\W)|^|\\n?$|\\A|\\Z", "(?<=\\W)", "(?=\\W)", "^", "$", "\\n?$", "\\A", "\\Z",
    "\\z", "\\G", "(^|\\G)", "(?:^|\\G)\\s*", "\\G|", "\\b", "\\b", "\\B",
    "(?!\\w)", "(?![a-z_])", "(?=\\s)", "(?<=[.])", "(?<![\\w$])",
    "*", "*", "+", "+", "?", "*+", "++", "?+", "*?", "+?", "{2}", "{1,3}", "{2,}",
    "\\w", "\\w", "\\s", "\\d", "\\h", "\\W", "\\S", ".", "[a-z_]", "[0-9A-Z_a-z]", "[^*]", "[^\\s\\w]",
    "[[:alpha:]]", "\\p{L}", "[\\-+]", "\\\\(?:u\\h{4}|U\\h{8})", "\\1", "\\k<n>", "(?i)", "(?x)", "(?m)",
    "a", "b", "c", "e", "f", "i", "n", "o", "r", "t", "x", "_", "0", "1", " ", "\\.", "-", "/", "\\*", "\"", "'",
    "for", "foreach", "format", "if", "in", "int", "inline", "\xC3\xA9", "\xE2\x84\xAA",
};
constexpr const char* TEXT[] = {
    "a", "b", "c", "e", "f", "i", "n", "o", "r", "t", "x", "_", "0", "1", "9", " ", " ", "\t", ".", "-", "/",
    "*", "\"", "'", "(", ")", "{", "}", ";", ",", "$", "\\", "u", "A", "F", "for", "int", "if", "format",
    "\n", "\xC3\xA9", "\xE2\x84\xAA", "\xC3\x9F", "\xF0\x9F\x98\x80", "\xE6\x97\xA5",
};
constexpr std::size_t PIECE_COUNT = sizeof PIECES / sizeof *PIECES, TEXT_COUNT = sizeof TEXT / sizeof *TEXT;

// Groups are closed as they would be in a grammar: a ")" with none open is
// left out, and those left open close at the end.
std::string pattern_from(const std::uint8_t*& data, const std::uint8_t* end) {
  if (data == end) return "a";
  std::size_t length = *data++ % 24;
  std::string pattern;
  int open = 0;
  for (std::size_t i = 0; i < length && data < end; ++i) {
    std::string piece = PIECES[*data++ % PIECE_COUNT];
    if (piece == ")") {
      if (open == 0) continue;
      --open;
    } else if (piece.ends_with("(") || piece.ends_with("=") || piece.ends_with("!") || piece.ends_with(":") ||
               piece.ends_with(">")) {
      if (piece.starts_with("(")) ++open;
    }
    pattern += piece;
  }
  return pattern + std::string(static_cast<std::size_t>(open), ')');
}

std::string stock_program() {
  if (const char* path = std::getenv("ONIG_STOCK")) return path;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "./x";
  return dir.substr(0, dir.rfind('/')) + "/onig-stock";
}

void compare(onig_check::StockProcess& stock, const onig_check::Request& request) {
  stock.ask(request);
  std::vector<onig_check::Outcome> ours =
      request.as_set ? onig_check::search_as_set(request) : onig_check::search_alone(request);
  std::vector<onig_check::Outcome> theirs;
  if (!stock.answer(theirs)) {
    std::fprintf(stderr, "onig-stock stopped\n");
    std::abort();
  }
  std::string difference = onig_check::first_difference(request, ours, theirs);
  if (!difference.empty()) {
    std::fprintf(stderr, "ours and stock differ:\n%s", difference.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static onig_check::StockProcess stock(stock_program());
  if (!stock.running()) {
    std::fprintf(stderr, "cannot start %s\n", stock_program().c_str());
    std::abort();
  }
  if (size == 0) return 0;
  const std::uint8_t* end = data + size;
  onig_check::Request request;
  std::size_t count = 1 + *data++ % 3;
  for (std::size_t i = 0; i < count; ++i) request.patterns.push_back(pattern_from(data, end));
  std::string text;
  for (std::size_t i = 0; i < 32 && data < end; ++i) text += TEXT[*data++ % TEXT_COUNT];
  request.texts = {text, text + "\n"};
  compare(stock, request);
  request.as_set = true;
  compare(stock, request);
  return 0;
}

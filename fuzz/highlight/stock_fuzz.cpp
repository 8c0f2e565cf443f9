// libFuzzer target: our Oniguruma against the stock 6.9.8 (in onig-stock, a
// process of its own). Up to three patterns are built from the input out of
// pieces that reach our changes (assertion alternatives, repeats before a
// boundary, keyword alternatives, look-behinds, anchors), and a text; every
// pattern alone and the patterns as a set must give the same outcome on both
// sides from every start of the text. Our set search is also made limited to
// a range and with its far tries made again (see ours_set.cpp).
//
// An input that starts with 0xFF is plain text instead (what the committed
// seeds are: grammar patterns and corpus lines): up to three patterns and
// then the text, each ended by a NUL byte.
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

bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::string stock_program() {
  if (const char* path = std::getenv("ONIG_STOCK")) return path;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : "./x";
  return dir.substr(0, dir.rfind('/')) + "/onig-stock";
}

void compare(onig_check::StockProcess& stock, const onig_check::Request& request) {
  const std::string difference = onig_check::compare_with_stock(stock, request);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s", difference.c_str());
    std::abort();
  }
}

// A plain-text input: patterns and text, each ended by a NUL.
bool plain_request(const std::uint8_t* data, std::size_t size, onig_check::Request& request) {
  if (size == 0 || data[0] != 0xFF) return false;
  std::vector<std::string> fields(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) fields.emplace_back();
    else fields.back().push_back(static_cast<char>(data[i]));
  }
  // A NUL at the very end ends the text (a mutated input may stop without one).
  if (fields.size() > 1 && fields.back().empty()) fields.pop_back();
  std::string text = std::move(fields.back());
  fields.pop_back();
  if (fields.size() > 3) fields.resize(3);
  request.patterns = fields;
  // Our set search needs valid UTF-8; a text that is not gives way to a plain one.
  if (!valid_utf8(text)) text = "x";
  request.texts = {text, text + "\n"};
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static onig_check::StockProcess stock(stock_program());
  if (!stock.running()) {
    std::fprintf(stderr, "cannot start %s\n", stock_program().c_str());
    std::abort();
  }
  if (size == 0) return 0;
  onig_check::Request request;
  if (plain_request(data, size, request)) {
    if (request.patterns.empty()) return 0;
    compare(stock, request);
    request.as_set = true;
    compare(stock, request);
    return 0;
  }
  const std::uint8_t* end = data + size;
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

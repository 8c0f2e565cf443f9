/*
 * Moves requests and outcomes between two processes over stdio streams, as 32-bit integers in
 * native byte order and raw bytes, with a count ahead of each list or string. Nothing in the
 * stream names a field, so each reader must take them in exactly the order its writer puts them.
 * The starts and options of a search are computed here too, from the text and its index alone, so
 * both sides arrive at the same ones without sending them in the request.
 */
#include "exchange.hpp"

#include <cerrno>

namespace onig_check {

std::vector<int> search_starts(const std::string& text) {
  std::vector<int> starts;
  // The end is tested first, so an empty text still gives {0}; "aß" gives 0, 1 and 3.
  for (std::size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(static_cast<int>(i));
  return starts;
}

int search_options(int text, int start) {
  // Mostly as the highlighter searches within a line (\A and \G off), often
  // with one of them on; the first start of a text keeps both.
  if (start == 0) return 0;
  static const int cycle[] = {NOT_BEGIN_STRING | NOT_BEGIN_POSITION, NOT_BEGIN_STRING, NOT_BEGIN_POSITION,
                              NOT_BEGIN_STRING | NOT_BEGIN_POSITION, NOT_BEGIN_STRING};
  // Text 0 at start 1 picks entry 1 (only \A off); text 1 at start 1 picks 8 % 5 = 3 (both off).
  // The factor 7 shifts the cycle by two entries per text.
  return cycle[static_cast<unsigned>(text * 7 + start) % 5];
}

namespace {

// A signal (a fuzzer's timer, say) may cut a read or write short: go on.
bool read_all(std::FILE* in, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    std::size_t n = std::fread(p, 1, size, in);
    p += n;
    size -= n;
    if (size == 0) return true;
    // End of input leaves ferror unset and so returns false, even when part of the data has
    // arrived. After EINTR the bytes already read are kept and the loop asks for the rest.
    if (!std::ferror(in) || errno != EINTR) return false;
    std::clearerr(in);
  }
  return true;
}

void write_all(std::FILE* out, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    std::size_t n = std::fwrite(p, 1, size, out);
    p += n;
    size -= n;
    if (size == 0 || !std::ferror(out) || errno != EINTR) return;
    std::clearerr(out);
  }
}

void flush(std::FILE* out) {
  while (std::fflush(out) != 0 && errno == EINTR) std::clearerr(out);
}

void put(std::FILE* out, std::int32_t v) { write_all(out, &v, sizeof v); }

bool get(std::FILE* in, std::int32_t& v) { return read_all(in, &v, sizeof v); }

void put_strings(std::FILE* out, const std::vector<std::string>& strings) {
  put(out, static_cast<std::int32_t>(strings.size()));
  for (const std::string& s : strings) {
    put(out, static_cast<std::int32_t>(s.size()));
    write_all(out, s.data(), s.size());
  }
}

bool get_strings(std::FILE* in, std::vector<std::string>& strings) {
  std::int32_t n = 0;
  // A negative count must be refused before the cast, which would turn it into a huge size.
  if (!get(in, n) || n < 0) return false;
  strings.assign(static_cast<std::size_t>(n), {});
  for (std::string& s : strings) {
    std::int32_t size = 0;
    if (!get(in, size) || size < 0) return false;
    s.resize(static_cast<std::size_t>(size));
    if (!read_all(in, s.data(), s.size())) return false;
  }
  return true;
}

}  // namespace

void write_request(std::FILE* out, const Request& request) {
  put(out, request.as_set);
  put_strings(out, request.patterns);
  put_strings(out, request.texts);
  // Without the flush the message could stay in the stdio buffer while both processes wait for
  // each other.
  flush(out);
}

bool read_request(std::FILE* in, Request& request) {
  std::int32_t as_set = 0;
  if (!get(in, as_set)) return false;
  request.as_set = as_set != 0;
  return get_strings(in, request.patterns) && get_strings(in, request.texts);
}

void write_outcomes(std::FILE* out, const std::vector<Outcome>& outcomes) {
  put(out, static_cast<std::int32_t>(outcomes.size()));
  for (const Outcome& o : outcomes) {
    // The group count goes last, directly before the numbers it counts. It counts integers, not
    // pairs: two groups make 4, followed by 16 bytes.
    for (std::int32_t v : {o.pattern, o.text, o.start, o.options, o.at, static_cast<std::int32_t>(o.groups.size())})
      put(out, v);
    write_all(out, o.groups.data(), sizeof(std::int32_t) * o.groups.size());
  }
  flush(out);
}

bool read_outcomes(std::FILE* in, std::vector<Outcome>& outcomes) {
  std::int32_t n = 0;
  if (!get(in, n) || n < 0) return false;
  outcomes.assign(static_cast<std::size_t>(n), {});
  for (Outcome& o : outcomes) {
    std::int32_t groups = 0;
    if (!get(in, o.pattern) || !get(in, o.text) || !get(in, o.start) || !get(in, o.options) || !get(in, o.at) ||
        !get(in, groups) || groups < 0)
      return false;
    o.groups.resize(static_cast<std::size_t>(groups));
    if (!read_all(in, o.groups.data(), sizeof(std::int32_t) * o.groups.size())) return false;
  }
  return true;
}

}  // namespace onig_check

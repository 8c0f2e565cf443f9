#include "exchange.hpp"

namespace onig_check {

std::vector<int> search_starts(const std::string& text) {
  std::vector<int> starts;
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
  return cycle[static_cast<unsigned>(text * 7 + start) % 5];
}

namespace {

void put(std::FILE* out, std::int32_t v) { std::fwrite(&v, sizeof v, 1, out); }

bool get(std::FILE* in, std::int32_t& v) { return std::fread(&v, sizeof v, 1, in) == 1; }

void put_strings(std::FILE* out, const std::vector<std::string>& strings) {
  put(out, static_cast<std::int32_t>(strings.size()));
  for (const std::string& s : strings) {
    put(out, static_cast<std::int32_t>(s.size()));
    std::fwrite(s.data(), 1, s.size(), out);
  }
}

bool get_strings(std::FILE* in, std::vector<std::string>& strings) {
  std::int32_t n = 0;
  if (!get(in, n) || n < 0) return false;
  strings.assign(static_cast<std::size_t>(n), {});
  for (std::string& s : strings) {
    std::int32_t size = 0;
    if (!get(in, size) || size < 0) return false;
    s.resize(static_cast<std::size_t>(size));
    if (std::fread(s.data(), 1, s.size(), in) != s.size()) return false;
  }
  return true;
}

}  // namespace

void write_request(std::FILE* out, const Request& request) {
  put(out, request.as_set);
  put_strings(out, request.patterns);
  put_strings(out, request.texts);
  std::fflush(out);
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
    for (std::int32_t v : {o.pattern, o.text, o.start, o.options, o.at, static_cast<std::int32_t>(o.groups.size())})
      put(out, v);
    std::fwrite(o.groups.data(), sizeof(std::int32_t), o.groups.size(), out);
  }
  std::fflush(out);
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
    if (std::fread(o.groups.data(), sizeof(std::int32_t), o.groups.size(), in) != o.groups.size()) return false;
  }
  return true;
}

}  // namespace onig_check

/*
 * Finds compressed blobs in the embedded tables and inflates them into fresh strings. A grammar is
 * found by binary search on its scope name, the theme directly; both end in inflate_blob, which
 * gives nullopt for absent data or a stream that does not yield the recorded size.
 */
#include "highlight/builtin_data.hpp"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "highlight/embed/blobs.hpp"

namespace highlight {

namespace {

std::optional<std::string> inflate_blob(const embedded::Blob& blob) {
  if (blob.data == nullptr) return std::nullopt;
  // unsigned long has 32 bits on Windows, so a 64-bit size may not fit zlib's types.
  if (blob.size > ULONG_MAX || blob.raw_size > ULONG_MAX) return std::nullopt;
  std::string text(blob.raw_size, '\0');
  uLongf out_size = static_cast<uLongf>(blob.raw_size);
  // The raw size is recorded at build time, so one call inflates the whole blob.
  int rc = uncompress(reinterpret_cast<Bytef*>(text.data()), &out_size, blob.data, static_cast<uLong>(blob.size));
  if (rc != Z_OK || out_size != blob.raw_size) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> builtin_grammar_json(std::string_view scope_name) {
  const embedded::Blob* begin = embedded::grammars;
  const embedded::Blob* end = embedded::grammars + embedded::grammar_count;
  // The search relies on the table being sorted by key. It stops at the first key not below the
  // name, so equality is checked afterwards.
  const embedded::Blob* it =
      std::lower_bound(begin, end, scope_name, [](const embedded::Blob& b, std::string_view key) { return b.key < key; });
  if (it == end || it->key != scope_name) return std::nullopt;
  return inflate_blob(*it);
}

std::vector<std::string_view> builtin_grammar_scopes() {
  std::vector<std::string_view> scopes;
  scopes.reserve(embedded::grammar_count);
  for (std::size_t i = 0; i < embedded::grammar_count; ++i) scopes.push_back(embedded::grammars[i].key);
  return scopes;
}

std::optional<std::string> builtin_theme_json() { return inflate_blob(embedded::theme); }

}  // namespace highlight

#include "highlight/raw_grammar.hpp"

#include <nlohmann/json.hpp>

namespace highlight {

namespace {

// Ordered, because the order of a grammar's injections decides between them.
using Json = nlohmann::ordered_json;

std::optional<std::string> string_field(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool truthy(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  return !v.is_null();
}

// parseInt of a capture key: leading digits (after optional spaces and "+"); -1 when none.
int capture_index(std::string_view key) {
  std::size_t i = 0;
  while (i < key.size() && (key[i] == ' ' || key[i] == '\t' || key[i] == '\n')) ++i;
  if (i < key.size() && key[i] == '+') ++i;
  long value = -1;
  for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
    value = (value < 0 ? 0 : value) * 10 + (key[i] - '0');
    if (value > 100000) return -1;
  }
  return static_cast<int>(value);
}

class Decoder {
 public:
  explicit Decoder(RawGrammar& g) : g_(g) {}

  const RawRule* rule(const Json& obj) {
    RawRule& r = g_.rules.emplace_back();
    fill(r, obj);
    return &r;
  }

  void fill(RawRule& r, const Json& obj) {
    r.name = string_field(obj, "name");
    r.content_name = string_field(obj, "contentName");
    r.match = string_field(obj, "match");
    r.begin = string_field(obj, "begin");
    r.end = string_field(obj, "end");
    r.while_ = string_field(obj, "while");
    r.include = string_field(obj, "include");
    if (auto it = obj.find("applyEndPatternLast"); it != obj.end()) r.apply_end_pattern_last = truthy(*it);
    if (auto it = obj.find("patterns"); it != obj.end() && it->is_array()) {
      r.has_patterns = true;
      for (const Json& p : *it)
        if (p.is_object()) r.patterns.push_back(rule(p));
    }
    r.captures = captures(obj, "captures");
    r.begin_captures = captures(obj, "beginCaptures");
    r.end_captures = captures(obj, "endCaptures");
    r.while_captures = captures(obj, "whileCaptures");
    if (auto it = obj.find("repository"); it != obj.end() && it->is_object()) r.repository = repository(*it);
  }

  const RawRepository* repository(const Json& obj) {
    RawRepository& repo = g_.repositories.emplace_back();
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (it->is_object()) repo.emplace(it.key(), rule(*it));
    return &repo;
  }

 private:
  RawCaptures captures(const Json& obj, const char* key) {
    RawCaptures result;
    auto it = obj.find(key);
    if (it == obj.end() || !(it->is_object() || it->is_array())) return result;
    result.present = true;
    if (it->is_array()) {
      for (std::size_t i = 0; i < it->size(); ++i)
        if ((*it)[i].is_object()) result.entries.emplace_back(static_cast<int>(i), rule((*it)[i]));
      return result;
    }
    for (auto c = it->begin(); c != it->end(); ++c) {
      int index = capture_index(c.key());
      if (index >= 0 && c->is_object()) result.entries.emplace_back(index, rule(*c));
    }
    return result;
  }

  RawGrammar& g_;
};

}  // namespace

std::expected<std::shared_ptr<const RawGrammar>, std::string> decode_grammar(std::string_view json) {
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::unexpected("grammar is not a JSON object");
  auto g = std::make_shared<RawGrammar>();
  Decoder decoder(*g);
  if (auto s = string_field(doc, "scopeName")) g->scope_name = *s;
  g->injection_selector = string_field(doc, "injectionSelector");

  // $self: the top-level patterns under the grammar's scope name.
  if (auto it = doc.find("patterns"); it != doc.end() && it->is_array()) {
    g->self.has_patterns = true;
    for (const Json& p : *it)
      if (p.is_object()) g->self.patterns.push_back(decoder.rule(p));
  }
  if (!g->scope_name.empty()) g->self.name = g->scope_name;

  auto repo = doc.find("repository");
  g->repository = repo != doc.end() && repo->is_object() ? decoder.repository(*repo) : &g->repositories.emplace_back();

  if (auto it = doc.find("injections"); it != doc.end() && it->is_object()) {
    for (auto inj = it->begin(); inj != it->end(); ++inj)
      if (inj->is_object()) g->injections.emplace_back(inj.key(), decoder.rule(*inj));
  }
  return std::shared_ptr<const RawGrammar>(std::move(g));
}

}  // namespace highlight

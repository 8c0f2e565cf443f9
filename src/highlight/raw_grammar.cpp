/*
 * Decodes grammar JSON into a RawGrammar while the parser runs. Each container that is read gets a
 * frame on a stack, and the top frame decides what the next scalar, key or nested container means;
 * a container of no interest gets no frame and is only counted until it ends. Strings are copied
 * into the grammar's arena, and rules, repositories and capture sets go into its deques, so the
 * pointers between them hold while parsing adds more. Once parsing succeeds, decode_grammar fills
 * in the parts that depend on the finished result.
 */
#include "highlight/raw_grammar.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace highlight {

namespace {

using Json = nlohmann::json;

// parseInt of a capture key: leading digits (after optional blanks and "+"); -1 when none.
int capture_index(std::string_view key) {
  std::size_t i = 0;
  while (i < key.size() && (key[i] == ' ' || key[i] == '\t' || key[i] == '\n')) ++i;
  if (i < key.size() && key[i] == '+') ++i;
  // Stays -1 until a digit is seen, which tells "0" (0) from "abc" or "-1" (both -1). " +12x"
  // gives 12.
  long value = -1;
  for (; i < key.size() && key[i] >= '0' && key[i] <= '9'; ++i) {
    value = (value < 0 ? 0 : value) * 10 + (key[i] - '0');
    // Checked after each digit, so the value never gets near overflow: "100000" is accepted,
    // "100001" counts as no number.
    if (value > 100000) return -1;
  }
  return static_cast<int>(value);
}

// Builds the grammar straight from the parser's events: grammars are large
// (hundreds of kilobytes) and a document tree in between would double the work.
// Keys the rule compiler does not read are skipped whole.
class GrammarBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit GrammarBuilder(RawGrammar& g) : g_(g) {}

  bool null() override { return scalar(Scalar{}); }
  bool boolean(bool v) override { return scalar(Scalar{nullptr, v}); }
  bool number_integer(number_integer_t v) override { return scalar(Scalar{nullptr, v != 0}); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Scalar{nullptr, v != 0}); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Scalar{nullptr, v != 0.0}); }
  // The Scalar only points at the parser's string, so whoever keeps the text must copy it during
  // this call. An empty string counts as false.
  bool string(string_t& v) override { return scalar(Scalar{&v, !v.empty()}); }
  bool binary(binary_t&) override { return scalar(Scalar{}); }

  bool key(string_t& k) override {
    // Keys inside a skipped value are dropped; storing them would overwrite the key of the frame
    // that encloses it.
    if (skip_ == 0) stack_.back().key = std::move(k);
    return true;
  }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

  std::string error;

 private:
  enum class Kind { Grammar, Rule, Rules, Repository, Injections, CaptureMap, CaptureList };
  struct Frame {
    explicit Frame(Kind k) : kind(k) {}
    Kind kind;
    RawRule* rule = nullptr;                      // Rule
    std::vector<const RawRule*>* rules = nullptr;  // Rules
    RawRepository* repository = nullptr;          // Repository
    RawCaptures* captures = nullptr;              // CaptureMap, CaptureList; Rule: the captures it is in
    std::size_t capture_at = 0;                   // Rule: its entry there
    std::string key;                              // the key whose value comes next
    int index = 0;                                // CaptureList
  };
  struct Scalar {
    std::string* text = nullptr;  // set for strings
    bool truthy = false;
  };

  std::optional<std::string_view> text_of(const Scalar& s) {
    return s.text ? std::optional<std::string_view>(g_.texts.add(*s.text)) : std::nullopt;
  }

  bool scalar(const Scalar& s) {
    if (skip_ > 0 || stack_.empty()) return true;
    Frame& f = stack_.back();
    if (f.kind == Kind::CaptureList) {
      // Elements that are not objects still use up a number, keeping later captures at their array
      // position.
      ++f.index;
    } else if (f.kind == Kind::Grammar) {
      if (f.key == "scopeName") g_.scope_name = s.text ? *s.text : std::string();
      if (f.key == "injectionSelector") g_.injection_selector = text_of(s);
    } else if (f.kind == Kind::Rule) {
      set_field(*f.rule, f.key, s);
    }
    return true;
  }

  // Runs for each scalar in a rule, so a repeated key keeps its last value. A null or number given
  // for a text field leaves that field absent.
  void set_field(RawRule& r, const std::string& key, const Scalar& s) {
    if (key == "name") r.name = text_of(s);
    else if (key == "contentName") r.content_name = text_of(s);
    else if (key == "match") r.match = text_of(s);
    else if (key == "begin") r.begin = text_of(s);
    else if (key == "end") r.end = text_of(s);
    else if (key == "while") r.while_ = text_of(s);
    else if (key == "include") r.include = text_of(s);
    else if (key == "applyEndPatternLast") r.apply_end_pattern_last = s.truthy;
  }

  RawRule* new_rule() {
    // The deque keeps earlier elements in place as it grows at the end, so pointers held by
    // frames, pattern lists and repositories stay valid.
    RawRule* r = &g_.rules.emplace_back();
    r->index = static_cast<std::uint32_t>(g_.rules.size() - 1);
    return r;
  }

  bool open(bool is_object) {
    if (skip_ > 0) {
      // Counts nesting so that the matching end is found: skipping {"a":[1]} goes 1, 2, 1, 0.
      ++skip_;
      return true;
    }
    if (stack_.empty()) {
      if (!is_object) {
        error = "a grammar is a JSON object";
        return false;
      }
      stack_.emplace_back(Kind::Grammar);
      return true;
    }
    Frame& f = stack_.back();
    const std::string& key = f.key;
    // Starts as a rule frame, so cases that read a rule only fill it in; the others replace it
    // whole.
    Frame next(Kind::Rule);
    switch (f.kind) {
      case Kind::Grammar:
        if (key == "patterns" && !is_object) {
          g_.self.has_patterns = true;
          // A second "patterns" key replaces the first list; rules already read stay in g_.rules,
          // so indices given out remain correct.
          g_.self.patterns.clear();
          next = Frame(Kind::Rules);
          next.rules = &g_.self.patterns;
        } else if (key == "repository" && is_object) {
          RawRepository* repo = &g_.repositories.emplace_back();
          g_.repository = repo;
          next = Frame(Kind::Repository);
          next.repository = repo;
        } else if (key == "injections" && is_object) {
          next = Frame(Kind::Injections);
        } else {
          return skip();
        }
        break;
      case Kind::Rule: {
        RawRule& r = *f.rule;
        if (key == "patterns" && !is_object) {
          r.has_patterns = true;
          r.patterns.clear();
          next = Frame(Kind::Rules);
          next.rules = &r.patterns;
        } else if (key == "repository" && is_object) {
          RawRepository* repo = &g_.repositories.emplace_back();
          r.repository = repo;
          next = Frame(Kind::Repository);
          next.repository = repo;
        } else if (RawCaptures* c = captures_of(r, key)) {
          *c = RawCaptures{true, {}};
          next = Frame(is_object ? Kind::CaptureMap : Kind::CaptureList);
          next.captures = c;
        } else {
          // An object or array counts as true, like any object in a script.
          if (key == "applyEndPatternLast") r.apply_end_pattern_last = true;
          return skip();
        }
        break;
      }
      case Kind::Rules:
        if (!is_object) return skip();
        next.rule = new_rule();
        f.rules->push_back(next.rule);
        break;
      case Kind::Repository:
        if (!is_object) return skip();
        // Also reached for a repeated name, where the later rule takes over the entry.
        next.rule = new_rule();
        (*f.repository)[g_.texts.add(key)] = next.rule;
        break;
      case Kind::Injections:
        if (!is_object) return skip();
        next.rule = new_rule();
        // The key is copied because the view must outlive the frame's string, which the next key
        // overwrites. Repeated selectors each keep their own entry.
        g_.injections.emplace_back(g_.texts.add(key), next.rule);
        break;
      case Kind::CaptureMap: {
        int index = capture_index(key);
        if (!is_object || index < 0) return skip();
        add_capture(next, *f.captures, index);
        break;
      }
      case Kind::CaptureList: {
        // Advances before the type check: in ["a", {}, [], {}] the two objects become captures 1
        // and 3.
        int index = f.index++;
        if (!is_object) return skip();
        add_capture(next, *f.captures, index);
        break;
      }
    }
    // Pushed last because growing the vector may move its frames, leaving `f` and `key` dangling.
    stack_.push_back(std::move(next));
    return true;
  }

  // A capture is read as a rule, which it stays only when it has patterns.
  void add_capture(Frame& rule_frame, RawCaptures& captures, int index) {
    rule_frame.rule = new_rule();
    rule_frame.captures = &captures;
    // The entry is added empty now to fix its place; its name and content name are known only when
    // the rule closes, and finish_capture finds it by this position.
    rule_frame.capture_at = captures.entries.size();
    captures.entries.push_back(RawCapture{index, {}, {}, nullptr});
  }

  void finish_capture(const Frame& f) {
    RawCapture& capture = f.captures->entries[f.capture_at];
    // The texts live in the arena, so these copies stay valid even if the rule is removed below.
    capture.name = f.rule->name;
    capture.content_name = f.rule->content_name;
    if (f.rule->has_patterns)
      capture.rule = f.rule;
    else if (f.rule == &g_.rules.back())
      g_.rules.pop_back();  // nothing refers to it (a rule made after it would)
  }

  RawCaptures* captures_of(RawRule& r, const std::string& key) {
    // The numbers follow the order of `all` below; the two must change together.
    int which = key == "captures" ? 0 : key == "beginCaptures" ? 1 : key == "endCaptures" ? 2 : key == "whileCaptures" ? 3 : -1;
    if (which < 0) return nullptr;
    if (!r.capture_set) r.capture_set = &g_.capture_sets.emplace_back();
    // The cast is sound because every set is created here as a non-const element of
    // g_.capture_sets; the rule merely holds it through a const pointer.
    auto* set = const_cast<RawCaptureSet*>(r.capture_set);
    RawCaptures* all[] = {&set->captures, &set->begin, &set->end, &set->while_};
    return all[which];
  }

  bool skip() {
    // Counts the container just opened, for which no frame is pushed; its own end event brings the
    // count back to 0.
    skip_ = 1;
    return true;
  }

  bool close() {
    if (skip_ > 0) {
      --skip_;
      return true;
    }
    // The kind is tested too because capture map and list frames also set `captures` but have no
    // rule to finish.
    if (stack_.back().kind == Kind::Rule && stack_.back().captures) finish_capture(stack_.back());
    stack_.pop_back();
    return true;
  }

  RawGrammar& g_;
  std::vector<Frame> stack_;
  int skip_ = 0;  // depth inside a value that is being skipped
};

}  // namespace

Result<std::shared_ptr<const RawGrammar>> decode_grammar(std::string_view json) {
  auto g = std::make_shared<RawGrammar>();
  GrammarBuilder builder(*g);
  bool ok = Json::sax_parse(json.begin(), json.end(), &builder);
  if (!ok) return Result<std::shared_ptr<const RawGrammar>>::failure(builder.error.empty() ? std::string("grammar is not valid JSON") : builder.error);
  // Gives a grammar without a repository an empty one, so readers can look names up without a null
  // check.
  if (!g->repository) g->repository = &g->repositories.emplace_back();
  // This view points into the grammar's own scope_name, so that string must not change or move
  // afterwards. An empty scope name leaves the name absent.
  if (!g->scope_name.empty()) g->self.name = std::optional<std::string_view>(g->scope_name);
  // Must wait until parsing ends: with three rules at 0 to 2, self gets 3, which no other rule
  // has.
  g->self.index = static_cast<std::uint32_t>(g->rules.size());
  return std::shared_ptr<const RawGrammar>(std::move(g));
}

std::string_view TextArena::add(std::string_view text) {
  // The limit is 1024 bytes, so starting a new shared block wastes less than that at the end of
  // the old one.
  if (text.size() > BLOCK / 4) {
    // A long text gets a block of its own, leaving the current one in use.
    auto block = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), block.get());
    std::string_view stored(block.get(), text.size());
    // Goes before the last block because used_ describes whichever block is last. Moving the
    // unique_ptrs leaves the characters where they are, so earlier views survive.
    blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(block));
    return stored;
  }
  // With 4000 bytes used, a text of 100 would reach 4100, past 4096, so it starts a new block.
  // used_ begins at BLOCK, which makes a first text of 10 bytes allocate as well.
  if (used_ + text.size() > BLOCK) {
    blocks_.push_back(std::make_unique<char[]>(BLOCK));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::copy(text.begin(), text.end(), at);
  used_ += text.size();
  // No terminator is stored, and the next text follows directly, so the view's length is the sole
  // mark of its end.
  return std::string_view(at, text.size());
}

}  // namespace highlight

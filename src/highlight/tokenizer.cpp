#include "highlight/tokenizer.hpp"

#include <algorithm>
#include <climits>

#include "highlight/registry.hpp"
#include "text/utf8.hpp"

namespace highlight {

StateFrame::StateFrame(Ptr parent, RuleId rule, bool is_while, int enter_pos, int anchor_pos, std::uint64_t serial,
                       bool begin_captured_eol, std::shared_ptr<const std::string> end_rule,
                       ScopeStackPtr name_scopes, ScopeStackPtr content_scopes)
    : parent_(std::move(parent)),
      rule_(rule),
      depth_(parent_ ? parent_->depth_ + 1 : 1),
      enter_pos_(enter_pos),
      anchor_pos_(anchor_pos),
      serial_(serial),
      begin_captured_eol_(begin_captured_eol),
      end_rule_(std::move(end_rule)),
      name_scopes_(std::move(name_scopes)),
      content_scopes_(std::move(content_scopes)),
      while_frame_(is_while ? this : parent_ ? parent_->while_frame_ : nullptr) {}

StateFrame::~StateFrame() {
  // A stack thousands of frames deep must not be released recursively.
  Ptr p = std::move(parent_);
  while (p && p.use_count() == 1) p = std::move(p->parent_);
}

bool StateFrame::equal(const StateFrame* a, const StateFrame* b) {
  // Every frame's scopes extend those of the frame below it, so the top
  // frames' scope lists stand for all of them; the frames below are compared
  // by their rules alone (a deep stack compares in linear time).
  if (a == b) return true;
  if (!a || !b) return false;
  if (!ScopeStack::equal(a->content_scopes_.get(), b->content_scopes_.get()) ||
      !ScopeStack::equal(a->name_scopes_.get(), b->name_scopes_.get()))
    return false;
  while (true) {
    if (a == b) return true;
    if (!a || !b) return false;
    if (a->depth_ != b->depth_ || a->rule_ != b->rule_ || a->begin_captured_eol_ != b->begin_captured_eol_)
      return false;
    if (a->end_rule_ != b->end_rule_ && (!a->end_rule_ || !b->end_rule_ || *a->end_rule_ != *b->end_rule_))
      return false;
    a = a->parent_.get();
    b = b->parent_.get();
  }
}

namespace {

using FramePtr = StateFrame::Ptr;

struct RuleMatch {
  RuleId rule = NO_RULE;
  std::vector<Capture> captures;
};

// One line's tokenization, including the nested runs over captured text.
class LineTokenizer {
 public:
  LineTokenizer(Grammar& grammar, std::vector<Token>& tokens, std::uint64_t serial = SearchText::fresh_id())
      : grammar_(grammar), registry_(grammar.registry()), tokens_(tokens), serial_(serial) {}

  std::string error;

  // Where the line's own run (not those over captured text) may stop.
  int stop = INT_MAX;
  bool stopped = false;
  bool paused = false;  // stopped for want of work (ResumeLog::work_until, cpu_until)
  // Where the line's own run keeps resume points, and the next place for one.
  ResumeLog log;
  std::size_t next_point = 0;
  std::uint64_t line_id = 0;  // the line's own text (not a captured part of it)

  bool out_of_work() {
    const unsigned long steps = registry_.pool().steps();
    if (log.work_until != 0 && steps >= log.work_until) return true;
    // The clock costs a system call: read once in a while, not per search.
    if (log.cpu_until == 0 || steps - clock_read_at_ < 4096) return false;
    clock_read_at_ = steps;
    return std::clock() >= log.cpu_until;
  }

  // Tokens from a resume point on: what lies before it is done.
  void resume_at(std::size_t done) { last_end_ = done; }

  bool run(const SearchText& text, bool is_first_line, int line_pos, FramePtr& stack, bool check_while,
           bool whole_line = false, int anchor_position = -1) {
    if (check_while && !check_while_conditions(text, is_first_line, line_pos, stack, anchor_position)) return false;
    const int line_length = static_cast<int>(text.bytes.size());
    RuleMatch found;  // one per level, so its captures keep their room from token to token
    while (true) {
      // No point stands at the line feed: the line's last token takes it in,
      // and that token lies before such a point.
      if (whole_line && log.points && last_end_ >= next_point && last_end_ + 1 < text.bytes.size()) {
        RegexPool& pool = registry_.pool();
        log.points->push_back(ResumePoint{last_end_, static_cast<std::size_t>(pool.read_end() - text.bytes.data()),
                                          pool.absent(), log.far_searches ? log.far_searches->size() : 0, line_pos, anchor_position,
                                          is_first_line, serial_, stack});
        next_point = last_end_ + log.every;
      }
      if (whole_line && last_end_ + 1 < text.bytes.size() && out_of_work()) {
        // Out of work: a point here (even where one stands, the state may
        // differ) lets the next call go on rather than start over.
        if (log.points) {
          RegexPool& pool = registry_.pool();
          log.points->push_back(ResumePoint{last_end_, static_cast<std::size_t>(pool.read_end() - text.bytes.data()),
                                            pool.absent(), log.far_searches ? log.far_searches->size() : 0, line_pos,
                                            anchor_position, is_first_line, serial_, stack});
        }
        paused = stopped = true;
        return true;
      }
      SearchOutcome searched = match_rule_or_injections(text, is_first_line, line_pos, *stack, anchor_position, found);
      if (searched == SearchOutcome::Failed) return false;
      if (searched == SearchOutcome::NotFound) {
        if (whole_line && stop < line_length) {
          // No match starts before the stop (one further on is not looked for).
          produce(stack->content_scopes(), stop);
          stopped = true;
          return true;
        }
        produce(stack->content_scopes(), line_length);
        return true;
      }
      const std::vector<Capture>& caps = found.captures;
      if (whole_line && caps[0].start >= stop && caps[0].start < line_length) {
        // Everything before this match is known: it lies in the open scopes.
        produce(stack->content_scopes(), caps[0].start);
        stopped = true;
        return true;
      }
      const bool has_advanced = !caps.empty() && caps[0].end > line_pos;

      if (found.rule == END_RULE_ID) {
        Rule& popped_rule = grammar_.rule(stack->rule());
        produce(stack->content_scopes(), caps[0].start);
        const ScopeStackPtr name_scopes = stack->name_scopes();
        // The end's captures see the rule's name scopes only, not its content scopes.
        if (retokenizes(popped_rule.end->captures)) stack = with_content_scopes(stack, name_scopes);
        if (!handle_captures(text, is_first_line, stack, name_scopes, popped_rule.end->captures, caps)) return false;
        produce(name_scopes, caps[0].end);
        FramePtr popped = std::move(stack);
        stack = popped->parent();
        anchor_position = popped->anchor_pos(serial_);
        if (!has_advanced && popped->enter_pos(serial_) == line_pos) {
          // The rule was pushed and popped without advancing: stop the line
          // here rather than loop for ever.
          stack = with_content_scopes(popped, name_scopes);
          produce(stack->content_scopes(), line_length);
          return true;
        }
      } else {
        Rule& rule = grammar_.rule(found.rule);
        produce(stack->content_scopes(), caps[0].start);
        ScopeStackPtr name_scopes = push(stack->content_scopes(), rule.name, text, caps);
        const bool is_begin = rule.kind == RuleKind::BeginEnd || rule.kind == RuleKind::BeginWhile;
        // The rule's frame: needed by a capture that tokenizes its text again,
        // and by a begin rule, which stays on the stack; a plain match needs none.
        FramePtr frame;
        auto make_frame = [&](const ScopeStackPtr& content, std::shared_ptr<const std::string> end_rule) {
          return std::make_shared<const StateFrame>(stack, found.rule, rule.kind == RuleKind::BeginWhile, line_pos,
                                                    anchor_position, serial_, caps[0].end == line_length,
                                                    std::move(end_rule), name_scopes, content);
        };
        if (retokenizes(rule.captures)) frame = make_frame(name_scopes, nullptr);
        if (!handle_captures(text, is_first_line, frame, name_scopes, rule.captures, caps)) return false;
        produce(name_scopes, caps[0].end);
        if (is_begin) {
          ScopeStackPtr content = push(name_scopes, rule.content_name, text, caps);
          std::shared_ptr<const std::string> end_rule;
          if (rule.end->source.has_back_references())
            end_rule = std::make_shared<const std::string>(rule.end->source.resolve_back_references(text.bytes, caps));
          if (frame) {
            frame = with_content_scopes(frame, content);
            if (end_rule) frame = with_end_rule(frame, std::move(end_rule));
          } else {
            frame = make_frame(content, std::move(end_rule));
          }
          anchor_position = caps[0].end;
          const StateFrame* before = stack.get();  // kept alive as the new frame's parent
          if (!has_advanced && has_same_rule(before, *frame)) {
            // The same rule entered again at the same place: drop it and stop the line.
            produce(stack->content_scopes(), line_length);
            return true;
          }
          stack = std::move(frame);
        } else if (!has_advanced) {
          // A match that consumes nothing and changes nothing: leave the
          // enclosing rule (not the root) and stop the line.
          if (stack->parent()) stack = stack->parent();
          produce(stack->content_scopes(), line_length);
          return true;
        }
      }
      if (caps[0].end > line_pos) {
        line_pos = caps[0].end;
        is_first_line = false;
      }
    }
  }

 private:
  void produce(const ScopeStackPtr& scopes, int end) {
    auto e = static_cast<std::size_t>(end);
    if (last_end_ >= e) return;
    tokens_.push_back(Token{last_end_, e, scopes});
    last_end_ = e;
  }

  ScopeStackPtr push(const ScopeStackPtr& base, const NameTemplate& name, const SearchText& text,
                     const std::vector<Capture>& caps) {
    if (name.empty()) return base;
    if (!name.uses_captures()) return registry_.pushes().push(base, *name.plain(), registry_);
    return ScopeStack::push(base, name.resolve(text.bytes, caps, name_buffer_), registry_);
  }

  FramePtr with_content_scopes(const FramePtr& f, const ScopeStackPtr& content) {
    if (f->content_scopes() == content) return f;
    return std::make_shared<const StateFrame>(f->parent(), f->rule(), f->while_frame() == f.get(),
                                              f->enter_pos(serial_), f->anchor_pos(serial_), serial_,
                                              f->begin_captured_eol(), f->end_rule(), f->name_scopes(), content);
  }

  FramePtr with_end_rule(const FramePtr& f, std::shared_ptr<const std::string> end_rule) {
    return std::make_shared<const StateFrame>(f->parent(), f->rule(), f->while_frame() == f.get(),
                                              f->enter_pos(serial_), f->anchor_pos(serial_), serial_,
                                              f->begin_captured_eol(), std::move(end_rule), f->name_scopes(),
                                              f->content_scopes());
  }

  // Whether a capture of these tokenizes its text again, starting from the match's frame.
  bool retokenizes(const std::vector<CaptureId>& capture_rules) const {
    for (CaptureId id : capture_rules)
      if (id != 0 && grammar_.capture(id).retokenize != NO_RULE) return true;
    return false;
  }

  // Whether `pushed` repeats a rule entered at the same position on the stack below it.
  bool has_same_rule(const StateFrame* below, const StateFrame& pushed) const {
    int enter = pushed.enter_pos(serial_);
    for (const StateFrame* f = below; f && f->enter_pos(serial_) == enter; f = f->parent().get()) {
      if (f->rule() == pushed.rule()) return true;
    }
    return false;
  }

  // `rule` and `end_rule` name the list searched, for a far search to be made again.
  SearchOutcome search(CompiledScanner* scanner, const SearchText& text, int line_pos, bool allow_a, bool allow_g,
              RuleMatch& found, RuleId rule = NO_RULE, const std::shared_ptr<const std::string>* end_rule = nullptr) {
    if (!scanner) return SearchOutcome::Failed;
    const bool measure = log.points && log.far_searches && rule != NO_RULE && text.id == line_id;
    RegexPool& pool = registry_.pool();
    const char* here = text.bytes.data() + line_pos;
    const char* before = nullptr;
    if (measure) {
      before = pool.read_end();
      pool.move_read_end(here);
      pool.list_far_tries(log.far_reach);
    }
    const SearchOutcome outcome = scanner->scanner->search(text, line_pos, allow_a, allow_g);
    if (measure) {
      std::vector<RegexPool::FarTry> tries = pool.far_tries();
      pool.list_far_tries(0);
      const char* read = pool.read_end();
      const bool reads_far = static_cast<std::size_t>(read - here) > log.far_reach;
      if (outcome != SearchOutcome::Failed && (reads_far || !tries.empty())) {
        // Its reads, or its far tries', hold no point back; it (or they) is
        // made again after an edit instead. What it found absent stays with
        // the points: later searches rely on it without reading again.
        std::size_t read_end = static_cast<std::size_t>(read - text.bytes.data());
        if (reads_far) {
          tries.clear();
          pool.move_read_end(before);
        } else {
          for (const RegexPool::FarTry& t : tries) read_end = std::max(read_end, static_cast<std::size_t>(t.read_end));
          pool.move_read_end(std::max(before, read));
        }
        FarSearch entry{rule, end_rule ? *end_rule : nullptr, line_pos, read_end, std::move(tries),
                        allow_a, allow_g, false, -1, {}};
        if (outcome == SearchOutcome::Found) {
          entry.found = true;
          entry.pattern = scanner->scanner->match().pattern;
          entry.captures = scanner->scanner->match().captures;
        }
        log.far_searches->push_back(std::move(entry));
      } else {
        pool.move_read_end(std::max(before, read));
      }
    }
    switch (outcome) {
      case SearchOutcome::NotFound:
        return SearchOutcome::NotFound;
      case SearchOutcome::Failed:
        error = "the pattern search gave up on this line";
        return SearchOutcome::Failed;
      case SearchOutcome::Found:
        break;
    }
    const Match& m = scanner->scanner->match();
    found.rule = scanner->rules[static_cast<std::size_t>(m.pattern)];
    found.captures = m.captures;
    return SearchOutcome::Found;
  }

  SearchOutcome match_rule_or_injections(const SearchText& text, bool is_first_line, int line_pos, const StateFrame& stack,
                                int anchor_position, RuleMatch& found) {
    bool allow_g = line_pos == anchor_position;
    Rule& rule = grammar_.rule(stack.rule());
    SearchOutcome normal = search(grammar_.scanner(rule, stack.end_rule().get(), &error), text, line_pos, is_first_line,
                         allow_g, found, stack.rule(), &stack.end_rule());
    if (normal == SearchOutcome::Failed) return normal;
    const std::vector<Injection>& injections = grammar_.injections();
    if (injections.empty()) return normal;

    const std::uint64_t applicable = grammar_.applicable_injections(stack.content_scopes());
    std::vector<std::string_view> scopes;  // for injections past the 64th only
    RuleMatch& best = best_;
    int best_start = INT_MAX;
    bool priority_match = false;
    for (std::size_t k = 0; k < injections.size(); ++k) {
      const Injection& injection = injections[k];
      if (k < 64) {
        if (!(applicable >> k & 1)) continue;
      } else {
        if (scopes.empty()) scopes = stack.content_scopes()->names();
        if (!injection.selector.matches(scopes)) continue;
      }
      SearchOutcome s = search(grammar_.scanner(grammar_.rule(injection.rule), nullptr, &error), text, line_pos,
                      is_first_line, allow_g, candidate_, injection.rule);
      if (s == SearchOutcome::Failed) return s;
      if (s == SearchOutcome::NotFound) continue;
      int start = candidate_.captures[0].start;
      if (start >= best_start) continue;
      std::swap(best, candidate_);
      best_start = start;
      priority_match = injection.selector.priority == -1;
      if (start == line_pos) break;
    }
    if (best_start == INT_MAX) return normal;
    if (normal == SearchOutcome::NotFound || best_start < found.captures[0].start ||
        (priority_match && best_start == found.captures[0].start)) {
      std::swap(found, best);
    }
    return SearchOutcome::Found;
  }

  bool check_while_conditions(const SearchText& line, bool& is_first_line, int& line_pos, FramePtr& stack,
                              int& anchor_position) {
    // Whether a condition holds depends on its match wherever it lies, not
    // only on one starting before where the line's tokenizing may stop.
    const SearchText text = line.range == std::string_view::npos
                                ? line
                                : SearchText{line.bytes, SearchText::fresh_id()};
    anchor_position = stack->begin_captured_eol() ? 0 : -1;
    std::vector<const StateFrame*> while_frames;  // innermost first
    for (const StateFrame* f = stack->while_frame(); f; f = f->parent() ? f->parent()->while_frame() : nullptr)
      while_frames.push_back(f);
    for (auto it = while_frames.rbegin(); it != while_frames.rend(); ++it) {
      const StateFrame* frame = *it;
      Rule& rule = grammar_.rule(frame->rule());
      RuleMatch found;
      SearchOutcome s = search(grammar_.while_scanner(rule, frame->end_rule().get(), &error), text, line_pos, is_first_line,
                      line_pos == anchor_position, found);
      if (s == SearchOutcome::Failed) return false;
      if (s == SearchOutcome::NotFound || found.rule != WHILE_RULE_ID) {
        // The condition no longer holds: this rule and everything above it end.
        stack = frame->parent();
        break;
      }
      const std::vector<Capture>& caps = found.captures;
      if (!caps.empty()) {
        produce(frame->content_scopes(), caps[0].start);
        const std::vector<CaptureId>& capture_rules = rule.end->captures;
        if (!handle_captures(text, is_first_line, retokenizes(capture_rules) ? frame->shared_from_this() : nullptr,
                             frame->content_scopes(), capture_rules, caps))
          return false;
        produce(frame->content_scopes(), caps[0].end);
        anchor_position = caps[0].end;
        if (caps[0].end > line_pos) {
          line_pos = caps[0].end;
          is_first_line = false;
        }
      }
    }
    return true;
  }

  struct LocalScope {
    ScopeStackPtr scopes;
    int end;
  };

  // `scopes` are the match's own; `frame` is the match's frame, needed (and
  // given) only when a capture tokenizes its text again.
  bool handle_captures(const SearchText& text, bool is_first_line, const FramePtr& frame, const ScopeStackPtr& scopes,
                       const std::vector<CaptureId>& capture_rules, const std::vector<Capture>& caps) {
    if (capture_rules.empty()) return true;
    const std::size_t n = std::min(capture_rules.size(), caps.size());
    // Open captures, innermost last, above those of the levels this one runs in.
    const std::size_t bottom = local_.size();
    auto innermost = [&]() -> const ScopeStackPtr& { return local_.size() > bottom ? local_.back().scopes : scopes; };
    auto close_until = [&](int position) {
      while (local_.size() > bottom && local_.back().end <= position) {
        produce(local_.back().scopes, local_.back().end);
        local_.pop_back();
      }
    };
    const int match_end = caps[0].end;
    for (std::size_t i = 0; i < n; ++i) {
      if (capture_rules[i] == 0) continue;
      const Capture& c = caps[i];
      if (c.length() == 0) continue;
      if (c.start > match_end) break;
      close_until(c.start);
      produce(innermost(), c.start);
      const CaptureRule& capture = grammar_.capture(capture_rules[i]);
      if (capture.retokenize != NO_RULE) {
        // The captured text is tokenized again with the capture's own patterns,
        // as a line that ends where the capture ends.
        ScopeStackPtr name_scopes = push(scopes, capture.name, text, caps);
        ScopeStackPtr content_scopes = push(name_scopes, capture.content_name, text, caps);
        FramePtr nested = std::make_shared<const StateFrame>(frame, capture.retokenize, false, c.start, -1, serial_,
                                                             false, nullptr, name_scopes, content_scopes);
        SearchText prefix{text.bytes.substr(0, static_cast<std::size_t>(c.end)), SearchText::fresh_id()};
        if (!run(prefix, is_first_line && c.start == 0, c.start, nested, false)) return false;
        continue;
      }
      if (!capture.name.empty()) {
        ScopeStackPtr pushed = push(innermost(), capture.name, text, caps);
        local_.push_back(LocalScope{std::move(pushed), c.end});
      }
    }
    close_until(INT_MAX);
    return true;
  }

  Grammar& grammar_;
  Registry& registry_;
  std::vector<Token>& tokens_;
  std::uint64_t serial_;
  std::size_t last_end_ = 0;
  unsigned long clock_read_at_ = 0;  // the pool's steps
  std::string name_buffer_;  // a scope name built from captures, used before the next is built
  std::vector<LocalScope> local_;
  RuleMatch best_, candidate_;  // injections' matches
};

// Text the patterns can search: valid UTF-8 ending in "\n". Invalid bytes
// become U+FFFD each; `offsets` maps the copy's byte offsets back to the line's.
struct PreparedLine {
  std::string storage;
  std::string_view text;
  std::vector<std::size_t> offsets;  // empty when the copy matches the line byte for byte
  std::size_t original_length = 0;
};

PreparedLine prepare(std::string_view line) {
  PreparedLine p;
  p.original_length = line.size();
  bool valid = text::is_valid_utf8(line);
  bool has_lf = !line.empty() && line.back() == '\n';
  if (valid && has_lf) {
    p.text = line;
    return p;
  }
  if (valid) {
    p.storage.reserve(line.size() + 1);
    p.storage.append(line);
  } else {
    for (std::size_t i = 0; i < line.size();) {
      std::size_t len = 1;
      auto lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0) len = 4;
      else if (lead >= 0xE0) len = 3;
      else if (lead >= 0xC0) len = 2;
      if (i + len <= line.size() && text::is_valid_utf8(line.substr(i, len))) {
        for (std::size_t k = 0; k < len; ++k) p.offsets.push_back(i + k);
        p.storage.append(line.substr(i, len));
        i += len;
      } else {
        for (int k = 0; k < 3; ++k) p.offsets.push_back(i);
        p.storage.append("\xEF\xBF\xBD");
        i += 1;
      }
    }
    p.offsets.push_back(line.size());
  }
  if (!has_lf) p.storage.push_back('\n');
  p.text = p.storage;
  return p;
}

}  // namespace

Result<TokenizedLine> tokenize_line(Grammar& grammar, const StateFrame::Ptr& state,
                                                        std::string_view line) {
  return tokenize_line(grammar, state, line, std::string_view::npos);
}

Result<TokenizedLine> tokenize_line(Grammar& grammar, const StateFrame::Ptr& state, std::string_view line,
                                    std::size_t through) {
  return tokenize_line(grammar, state, line, through, nullptr, ResumeLog{});
}

Result<TokenizedLine> tokenize_line(Grammar& grammar, const StateFrame::Ptr& state, std::string_view line,
                                    std::size_t through, const ResumePoint* from, ResumeLog log) {
  PreparedLine prepared = prepare(line);
  // Points count bytes of the text searched, which must be the line itself.
  // Without them a pause could only start over: such a line runs whole.
  if (prepared.text.data() != line.data()) {
    from = nullptr;
    if (log.points) {
      log.work_until = 0;
      log.cpu_until = 0;
    }
    log.points = nullptr;
  }
  TokenizedLine result;
  result.tokens.reserve(std::min<std::size_t>(prepared.text.size() / 4 + 4, 256));
  LineTokenizer tokenizer(grammar, result.tokens, from ? from->serial : SearchText::fresh_id());
  tokenizer.log = log;
  if (through < prepared.text.size()) {
    // `through` counts bytes of the line given; the prepared copy may be longer.
    std::size_t at = through;
    if (!prepared.offsets.empty())
      at = static_cast<std::size_t>(std::lower_bound(prepared.offsets.begin(), prepared.offsets.end(), through) -
                                    prepared.offsets.begin());
    tokenizer.stop = static_cast<int>(std::min<std::size_t>(at, INT_MAX));
  }

  FramePtr stack = state;
  bool is_first_line = !stack;
  if (!stack) {
    RuleId root = grammar.root_rule();
    ScopeStackPtr scopes = grammar.root_scopes();
    stack = std::make_shared<const StateFrame>(nullptr, root, false, -1, -1, 0, false, nullptr, scopes, scopes);
  }
  SearchText text{prepared.text, log.points && log.text_id ? log.text_id : SearchText::fresh_id()};
  if (tokenizer.stop != INT_MAX) text.range = static_cast<std::size_t>(tokenizer.stop);
  tokenizer.line_id = text.id;
  if (!log.points) tokenizer.log.far_searches = nullptr;
  RegexPool& pool = grammar.registry().pool();
  bool ran;
  if (from) {
    // The searches before the point read what they read of this text too.
    pool.read_from(prepared.text.data() + from->read_end, from->absent);
    tokenizer.resume_at(from->done);
    tokenizer.next_point = from->done + log.every;
    stack = from->stack;
    ran = tokenizer.run(text, from->is_first_line, from->line_pos, stack, false, true, from->anchor);
  } else {
    // How far searches read is kept track of only where points are made.
    pool.read_from(log.points ? prepared.text.data() : nullptr);
    ran = tokenizer.run(text, is_first_line, 0, stack, true, true);
  }
  const bool over_budget = !ran && pool.over_budget();
  if (!ran && !over_budget) return Result<TokenizedLine>::failure(std::move(tokenizer.error));

  std::vector<Token>& tokens = result.tokens;
  // The tokens before a search that gave up are those of the whole line:
  // each is produced only once its scopes are known.
  result.over_budget = over_budget;
  result.paused = tokenizer.paused;
  if (tokenizer.stopped || over_budget) {
    // A prefix: no line-feed token to fold, and no state.
    if (!prepared.offsets.empty()) {
      for (Token& t : tokens) {
        t.start = t.start < prepared.offsets.size() ? prepared.offsets[t.start] : prepared.original_length;
        t.end = t.end < prepared.offsets.size() ? prepared.offsets[t.end] : prepared.original_length;
      }
    }
    result.complete = false;
    return result;
  }
  const std::size_t length = prepared.text.size();
  // The line feed's own token gives way to the token before it; a line with
  // no other token is one token in the scopes the line ends with.
  if (!tokens.empty() && tokens.back().start == length - 1) tokens.pop_back();
  if (tokens.empty())
    tokens.push_back(Token{0, length, stack->content_scopes()});
  else
    tokens.back().end = length;

  if (!prepared.offsets.empty()) {
    for (Token& t : tokens) {
      t.start = t.start < prepared.offsets.size() ? prepared.offsets[t.start] : prepared.original_length;
      t.end = t.end < prepared.offsets.size() ? prepared.offsets[t.end] : prepared.original_length;
    }
  }
  if (prepared.text.size() != line.size() || !prepared.offsets.empty()) {
    // Drop what lies past the text given (the line feed added for the patterns).
    std::size_t keep = 0;
    for (Token& t : tokens) {
      if (t.start >= line.size()) break;
      t.end = std::min(t.end, line.size());
      ++keep;
    }
    tokens.resize(keep);
  }
  result.state = std::move(stack);
  return result;
}

std::size_t far_searches_holding(Grammar& grammar, const SearchText& text, std::span<FarSearch> log, LineEdit edit) {
  grammar.registry().pool().read_from(nullptr);
  const auto shift = static_cast<std::ptrdiff_t>(edit.new_end) - static_cast<std::ptrdiff_t>(edit.old_end);
  // Where an old position lies now; none (-2) inside what changed.
  auto moved = [&](int x) -> std::ptrdiff_t {
    if (x < 0 || static_cast<std::size_t>(x) <= edit.at) return x;
    if (static_cast<std::size_t>(x) >= edit.old_end) return x + shift;
    return -2;
  };
  std::string error;
  std::size_t holding = 0;
  for (FarSearch& kept : log) {
    if (static_cast<std::size_t>(kept.start) > edit.at) break;
    if (kept.read_end <= edit.at) {
      ++holding;  // what it read is unchanged: so are its results and places
      continue;
    }
    CompiledScanner* scanner = grammar.scanner(grammar.rule(kept.rule), kept.end_rule.get(), &error);
    if (!scanner) break;
    bool same = true;
    bool found = false;  // by a try made again: its match is to compare
    if (kept.tries.empty()) {
      const SearchOutcome outcome = scanner->scanner->search(text, kept.start, kept.allow_a, kept.allow_g);
      same = outcome != SearchOutcome::Failed && (outcome == SearchOutcome::Found) == kept.found;
      found = outcome == SearchOutcome::Found;
    } else {
      // The rest of the search read nothing changed: its far tries decide.
      for (const RegexPool::FarTry& t : kept.tries) {
        const SearchOutcome outcome =
            scanner->scanner->try_at(text, t.pattern, t.at, kept.start, kept.allow_a, kept.allow_g);
        if (outcome == SearchOutcome::Failed || (outcome == SearchOutcome::Found) != t.matched) {
          same = false;
          break;
        }
        found = found || t.matched;
      }
    }
    if (!same) break;
    if (found) {
      const Match& m = scanner->scanner->match();
      if (m.pattern != kept.pattern || m.captures.size() != kept.captures.size() ||
          !std::equal(kept.captures.begin(), kept.captures.end(), m.captures.begin(),
                      [&](const Capture& was, const Capture& now) {
                        return moved(was.start) == now.start && moved(was.end) == now.end;
                      }))
        break;
      kept.captures = m.captures;
    }
    ++holding;
  }
  return holding;
}

std::size_t points_holding(Grammar& grammar, std::span<const ResumePoint> points, std::span<FarSearch> far_searches,
                           std::string_view old_line, const SearchText& line) {
  const std::string_view now = line.bytes;
  const auto same =
      static_cast<std::size_t>(std::mismatch(old_line.begin(), old_line.end(), now.begin(), now.end()).first -
                               old_line.begin());
  // Points are in the order made, and each read at least as far as the one before.
  auto usable = std::upper_bound(points.begin(), points.end(), same,
                                 [](std::size_t s, const ResumePoint& q) { return s < q.read_end; });
  // A point also needs what its searches found absent up to the end of the
  // line to be absent from the new text past `same`. Each point holds the
  // facts of the one before.
  if (usable != points.begin() && !std::prev(usable)->absent.empty()) {
    const std::vector<RegexPool::Absent>& facts = std::prev(usable)->absent;
    const auto broken = static_cast<std::size_t>(
        std::find_if_not(facts.begin(), facts.end(),
                         [&](const RegexPool::Absent& a) { return RegexPool::still_absent(a, now, same); }) -
        facts.begin());
    while (usable != points.begin() && std::prev(usable)->absent.size() > broken) --usable;
  }
  // And the far searches made before it to find the same on the new text.
  const bool unchanged = same == now.size() && same == old_line.size();
  if (usable != points.begin() && std::prev(usable)->far_before > 0 && !unchanged) {
    const std::size_t most = std::min(old_line.size(), now.size()) - same;
    const auto suffix = static_cast<std::size_t>(
        std::mismatch(old_line.rbegin(), old_line.rbegin() + static_cast<std::ptrdiff_t>(most), now.rbegin()).first -
        old_line.rbegin());
    const LineEdit edit{same, old_line.size() - suffix, now.size() - suffix};
    const std::size_t holding =
        far_searches_holding(grammar, line, far_searches.first(std::prev(usable)->far_before), edit);
    while (usable != points.begin() && std::prev(usable)->far_before > holding) --usable;
  }
  return static_cast<std::size_t>(usable - points.begin());
}

}  // namespace highlight

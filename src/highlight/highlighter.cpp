/*
 * Turns lines of text into coloured, font-styled runs by tokenizing them with the built-in
 * grammars and resolving each token's scopes through one theme. An extension picks an index into
 * the grammar set; LineState carries it along with the open rule stack, and the state one line
 * returns must be passed to the next. The calls that tokenize take the registry's mutex and then
 * go through Engine::line, which does no locking of its own. Budgeted calls also cap and count the
 * regex work, and the long-line call restarts inside a line from points kept earlier.
 */
#include "highlight/highlighter.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "highlight/builtin_data.hpp"
#include "highlight/grammar_set.hpp"
#include "highlight/registry.hpp"
#include "highlight/tokenizer.hpp"

namespace highlight {

namespace {

[[noreturn]] void fatal(const char* message) {
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
  std::exit(1);
}

std::uint8_t font_flags(std::uint8_t tm_style) {
  std::uint8_t flags = 0;
  if (tm_style & TM_BOLD) flags |= FONT_BOLD;
  if (tm_style & TM_UNDERLINE) flags |= FONT_UNDERLINE;
  if (tm_style & TM_ITALIC) flags |= FONT_ITALIC;
  return flags;
}

// Alpha from the theme is dropped, so a run made here never equals a style with a transparent
// background.
Rgba opaque(Rgba c) {
  c.a = 255;
  return c;
}

}  // namespace

// The state behind a Highlighter and its copies, which share it by pointer. Grammars compile and
// scanners change during tokenizing, so callers hold the registry's mutex even from const methods.
struct Highlighter::Engine {
  // The second lambda captures `this`, so an Engine has to stay at the address where it was built.
  explicit Engine(Theme theme)
      : registry(GrammarSource{[](std::string_view scope) { return builtin_grammar_json(scope); },
                               [this](std::string_view scope) { return builtin_scopes.contains(std::string(scope)); }},
                 std::move(theme)) {
    for (std::string_view scope : builtin_grammar_scopes()) builtin_scopes.emplace(scope);
  }

  // Declared before the registry whose lookup reads it: it is constructed first and destroyed
  // last. It is filled only in the constructor's body, after the registry exists.
  std::unordered_set<std::string> builtin_scopes;
  Registry registry;

  // Under the registry's lock: the compiled grammar of a set entry, null for plain text.
  Grammar* grammar(std::size_t index) {
    const auto& set = grammar_set();
    if (index >= set.size() || set[index].scope.empty()) return nullptr;
    return registry.grammar(set[index].scope);
  }

  SpanStyle style_of(const TokenStyle& s) const {
    const Theme& theme = registry.theme();
    return SpanStyle{opaque(theme.color(s.foreground)), opaque(theme.color(s.background)), font_flags(s.font_style)};
  }

  SpanStyle plain_style() const { return style_of(registry.theme().defaults()); }

  HighlightedLine line(const LineState& state, std::string_view text,
                       std::size_t through = std::string_view::npos, const ResumePoint* from = nullptr,
                       ResumeLog log = {}) {
    HighlightedLine out;
    out.next = state;
    Grammar* g = grammar(state.grammar_);
    if (!g) {
      // An engaged but empty list: an empty plain line is a success, while nullopt means failure.
      out.runs.emplace();
      if (!text.empty()) out.runs->push_back(StyledRun{0, text.size(), plain_style()});
      return out;
    }
    auto tokenized = tokenize_line(*g, state.stack_, text, through, from, log);
    // On failure `next` is still the incoming state, so the following line goes on as if this one
    // had been skipped.
    if (!tokenized) return out;
    out.complete = tokenized->complete;
    out.over_budget = tokenized->over_budget;
    out.paused = tokenized->paused;
    std::vector<StyledRun>& runs = out.runs.emplace();
    runs.reserve(tokenized->tokens.size());
    for (const Token& t : tokenized->tokens) {
      SpanStyle style = style_of(t.scopes->style());
      // Adjacent tokens that look alike become one run: [0,3) and [3,5) in the same style give
      // [0,5). A gap between them keeps them apart.
      if (!runs.empty() && runs.back().style == style && runs.back().end == t.start)
        runs.back().end = t.end;
      else
        runs.push_back(StyledRun{t.start, t.end, style});
    }
    // Only a line tokenized to its end has a state to continue from; after a partial one `next` is
    // reset and must not be passed on.
    if (out.complete) out.next.stack_ = std::move(tokenized->state);
    else out.next = LineState{};
    return out;
  }
};

bool operator==(const LineState& a, const LineState& b) {
  // The grammar index counts too: two states before their first line both have a null stack, yet
  // differ when their grammars do.
  return a.grammar_ == b.grammar_ && StateFrame::equal(a.stack_.get(), b.stack_.get());
}

std::size_t LineState::depth() const { return stack_ ? stack_->depth() : 0; }

Highlighter Highlighter::build() {
  bool has_plain = false;
  for (const GrammarEntry& entry : grammar_set()) has_plain = has_plain || entry.name == "Plain Text";
  if (!has_plain) fatal("All syntax sets ought to have a plain text syntax");
  std::optional<std::string> json = builtin_theme_json();
  if (!json) fatal("tema base16-ocean.dark não encontrado");
  auto theme = Theme::from_json(*json);
  if (!theme) fatal("tema base16-ocean.dark não encontrado");

  Highlighter h;
  // Both defaults are read before the theme is moved into the engine below.
  h.default_foreground = theme->has_global_foreground() ? opaque(theme->color(theme->defaults().foreground))
                                                        : Rgba{192, 197, 206, 255};
  h.default_background = theme->has_global_background() ? opaque(theme->color(theme->defaults().background))
                                                        : Rgba{43, 48, 59, 255};
  h.engine_ = std::make_shared<Highlighter::Engine>(std::move(*theme));
  return h;
}

const Highlighter& highlighter() {
  static const Highlighter instance = Highlighter::build();
  return instance;
}

std::size_t Highlighter::find_grammar(std::string_view lowered_ext) const { return find_grammar_index(lowered_ext); }

std::string_view Highlighter::syntax_name(std::string_view lowered_ext) const {
  return grammar_set()[find_grammar(lowered_ext)].name;
}

// The stack stays null until a line has been tokenized to its end; plain text never sets it.
LineState Highlighter::initial_state(std::string_view lowered_ext) const {
  LineState state;
  state.grammar_ = find_grammar(lowered_ext);
  return state;
}

HighlightedLine Highlighter::highlight_line(const LineState& state, std::string_view line) const {
  std::lock_guard lock(engine_->registry.mutex());
  return engine_->line(state, line);
}

HighlightedLine Highlighter::highlight_line(const LineState& state, std::string_view line, std::size_t through) const {
  std::lock_guard lock(engine_->registry.mutex());
  return engine_->line(state, line, through);
}

namespace {

// Sets a call's budget on the pool and measures its work; every other
// search runs without a cap, as the reference's do.
struct Budgeted {
  // Must be created after the lock is taken, so that it is destroyed, and the cap lifted, before
  // another thread can use the shared pool.
  Budgeted(RegexPool& pool, WorkBudget budget) : pool(pool), before(pool.steps()) {
    pool.set_search_budget(budget.search);
    // The pool's step counter keeps running across calls, so the limit is an absolute count: with
    // 1000 steps done and a total of 500, work stops at 1500. A total of 0 stays 0, meaning no
    // limit.
    work_until = budget.total ? before + budget.total : 0;
  }
  ~Budgeted() { pool.set_search_budget(0); }
  unsigned long spent() const { return pool.steps() - before; }
  RegexPool& pool;
  unsigned long before;
  unsigned long work_until = 0;
};

}  // namespace

HighlightedLine Highlighter::highlight_line(const LineState& state, std::string_view line, WorkBudget budget) const {
  std::lock_guard lock(engine_->registry.mutex());
  Budgeted budgeted(engine_->registry.pool(), budget);
  ResumeLog log;
  log.work_until = budgeted.work_until;
  log.cpu_until = budget.cpu_until;
  HighlightedLine out = engine_->line(state, line, std::string_view::npos, nullptr, log);
  out.steps = budgeted.spent();
  return out;
}

struct LongLineResume::Points {
  std::vector<ResumePoint> points;
  std::vector<FarSearch> far_searches;
};

// Defaulted here, where Points is complete, because unique_ptr needs the full type to delete it. A
// moved-from object holds null, which clear() and highlight_line both accept.
LongLineResume::LongLineResume() = default;
LongLineResume::~LongLineResume() = default;
LongLineResume::LongLineResume(LongLineResume&&) noexcept = default;
LongLineResume& LongLineResume::operator=(LongLineResume&&) noexcept = default;

// Both lists go together, since a point records how many of the far searches came before it.
void LongLineResume::clear() {
  if (!points_) return;
  points_->points.clear();
  points_->far_searches.clear();
}

HighlightedLine Highlighter::highlight_line(const LineState& state, std::string_view line, std::size_t through,
                                            std::string_view old_line, LongLineResume& resume,
                                            WorkBudget budget) const {
  std::lock_guard lock(engine_->registry.mutex());
  Budgeted budgeted(engine_->registry.pool(), budget);
  if (!resume.points_) resume.points_ = std::make_unique<LongLineResume::Points>();
  LongLineResume::Points& kept = *resume.points_;
  // The same id for the checks and the tokenizing after them: the scanners
  // keep what the checks learned of the text.
  SearchText text{line, SearchText::fresh_id()};
  if (through < line.size()) text.range = through;
  Grammar* g = engine_->grammar(state.grammar_);
  // The number of leading points still valid for the new text; 0 means starting at the beginning
  // of the line.
  const std::size_t holding =
      g && !kept.points.empty() ? points_holding(*g, kept.points, kept.far_searches, old_line, text) : 0;
  std::optional<ResumePoint> from;
  // A copy, not a pointer into the vector: the tokenizer gets that same vector through the log,
  // and growing it could move its elements. With five points kept and three holding, points[2] is
  // taken and the last two are dropped.
  if (holding > 0) from = kept.points[holding - 1];
  kept.points.resize(holding);
  // Cut back to what was known at the resume point; later entries belong to the discarded part.
  kept.far_searches.resize(from ? from->far_before : 0);
  ResumeLog log{&kept.points};
  log.far_searches = &kept.far_searches;
  log.text_id = text.id;
  // The checks above count too: they are this call's work.
  log.work_until = budgeted.work_until;
  log.cpu_until = budget.cpu_until;
  HighlightedLine out = engine_->line(state, line, through, from ? &*from : nullptr, log);
  out.resumed_at = from ? from->done : 0;
  out.steps = budgeted.spent();
  return out;
}

namespace {

// Run offsets count from the start of `text`, so it has to be the very text that was tokenized.
void append_spans(std::vector<StyledSpan>& out, std::string_view text, const std::vector<StyledRun>& runs) {
  for (const StyledRun& run : runs) out.push_back(StyledSpan{run.style, std::string(text.substr(run.start, run.end - run.start))});
}

}  // namespace

std::vector<std::vector<StyledSpan>> Highlighter::highlight_lines(std::string_view lowered_ext,
                                                                  std::span<const std::string> lines,
                                                                  std::size_t n) const {
  std::vector<std::vector<StyledSpan>> result;
  const std::size_t count = std::min(n, lines.size());
  result.reserve(count);
  LineState state = initial_state(lowered_ext);
  std::string line;
  // Held for the whole batch. The loop calls engine_->line directly because highlight_line would
  // lock the mutex again.
  std::lock_guard lock(engine_->registry.mutex());
  for (std::size_t i = 0; i < count; ++i) {
    line.assign(lines[i]);
    // The newline ends up in the spans too. It gives even an empty line a byte to cover, leaving
    // an empty list to mean failure.
    line.push_back('\n');
    HighlightedLine h = engine_->line(state, line);
    std::vector<StyledSpan>& spans = result.emplace_back();
    if (h.runs) append_spans(spans, line, *h.runs);
    state = std::move(h.next);
  }
  return result;
}

std::vector<StyledSpan> Highlighter::highlight_text(std::string_view lowered_ext, std::string_view text) const {
  std::vector<StyledSpan> result;
  LineState state = initial_state(lowered_ext);
  std::lock_guard lock(engine_->registry.mutex());
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t lf = text.find('\n', from);
    // Each piece keeps its newline: "a\nb" is cut into "a\n" and "b", the last without one. Empty
    // text gives no spans.
    std::size_t to = lf == std::string_view::npos ? text.size() : lf + 1;
    std::string_view piece = text.substr(from, to - from);
    HighlightedLine h = engine_->line(state, piece);
    // A piece that fails adds nothing, so the joined spans can be shorter than the input.
    if (h.runs) append_spans(result, piece, *h.runs);
    state = std::move(h.next);
    from = to;
  }
  return result;
}

}  // namespace highlight

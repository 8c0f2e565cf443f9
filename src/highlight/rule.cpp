/*
 * Prepares grammar names and patterns for matching: it fills capture references into scope names,
 * rewrites pattern sources, and turns a list of sources into one scanner. The constructors note
 * whether a text holds references, so later calls can treat plain texts cheaply. For an end
 * pattern with back-references the order is add_own once, then after a begin match
 * resolve_back_references, set_own_source and compile. The compiled scanner stays in its list
 * until the own source changes or the scanner is taken.
 */
#include "highlight/rule.hpp"


#include "text/case.hpp"

namespace highlight {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Parses the digits at s[i..]; returns the index past them.
std::size_t read_number(std::string_view s, std::size_t i, std::size_t& value) {
  // A number too large to be a real index becomes the maximum value, which fails the callers'
  // check against captures.size(). The test runs before the next digit is added: in 12345678 the
  // value is 1234567 when the 8 arrives, so big is set, and any later wrap-around is discarded.
  value = 0;
  bool big = false;
  for (; i < s.size() && is_digit(s[i]); ++i) {
    if (value > 1'000'000) big = true;
    value = value * 10 + static_cast<std::size_t>(s[i] - '0');
  }
  if (big) value = static_cast<std::size_t>(-1);
  return i;
}

// A reference to capture n, read the way a scope name template reads it:
// "$n" or "${n:/downcase}" / "${n:/upcase}". Returns the length matched, 0 if none.
std::size_t capture_reference(std::string_view s, std::size_t at, std::size_t& index, int& casing) {
  if (s[at] != '$' || at + 1 >= s.size()) return 0;
  if (is_digit(s[at + 1])) {
    casing = 0;
    return read_number(s, at + 1, index) - at;
  }
  if (s[at + 1] != '{' || at + 2 >= s.size() || !is_digit(s[at + 2])) return 0;
  std::size_t i = read_number(s, at + 2, index);
  // In "${1:/upcase}" the digits end at index 3 and the word has 9 characters, so 12 is returned.
  // Another form such as "${1}" gives 0 and stays plain text, though index may already have been
  // written.
  for (auto [word, c] : {std::pair<std::string_view, int>{":/downcase}", 1}, {":/upcase}", 2}}) {
    if (s.substr(i).starts_with(word)) {
      casing = c;
      return i + word.size() - at;
    }
  }
  return 0;
}

std::string_view captured(std::string_view line, const Capture& c) {
  if (c.start < 0 || c.end < c.start) return {};
  return line.substr(static_cast<std::size_t>(c.start), static_cast<std::size_t>(c.end - c.start));
}

bool has_capture_reference(std::string_view s) {
  std::size_t index;
  int casing;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (capture_reference(s, i, index, casing)) return true;
  return false;
}

}  // namespace

NameTemplate::NameTemplate(std::optional<std::string_view> text) {
  if (text && !text->empty()) {
    text_ = text->data();
    size_ = static_cast<std::uint32_t>(text->size());
    capturing_ = has_capture_reference(*text);
  }
}

std::optional<std::string_view> NameTemplate::resolve(std::string_view line, std::span<const Capture> captures,
                                                      std::string& buffer) const {
  // The returned view points either at the grammar's text or into buffer, so the caller must be
  // done with it before reusing that buffer for another name.
  if (!capturing_) return plain();
  std::string_view t(text_, size_);
  std::string& out = buffer;
  out.clear();
  for (std::size_t i = 0; i < t.size();) {
    std::size_t index;
    int casing;
    std::size_t len = capture_reference(t, i, index, casing);
    if (len == 0) {
      out += t[i++];
      continue;
    }
    if (index >= captures.size()) {
      out.append(t.substr(i, len));  // no such group: the reference stays as written
    } else {
      // Leading dots are dropped so that the capture adds no empty scope part: "meta.$1" with
      // ".Foo" gives "meta.Foo", not "meta..Foo".
      std::string_view value = captured(line, captures[index]);
      while (!value.empty() && value.front() == '.') value.remove_prefix(1);
      if (casing == 1)
        out += text::to_lower(value);
      else if (casing == 2)
        out += text::to_upper(value);
      else
        out += value;
    }
    i += len;
  }
  return std::string_view(out);
}

RegExpSource::RegExpSource(std::optional<std::string_view> source, RuleId rule_id) : rule_id_(rule_id) {
  if (source && !source->empty()) {
    std::string_view s = *source;
    std::string rewritten;
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\\' || i + 1 >= s.size()) continue;
      char next = s[i + 1];
      if (next == 'z') {
        // \z is written as "end of text, not after a final line feed" so that
        // it holds for lines that end in "\n".
        rewritten.append(s.substr(last, i - last));
        rewritten += "$(?!\\n)(?<!\\n)";
        last = i + 2;
      }
      // Skips the escaped character, so in "\\z" (an escaped backslash, then z) the z is not taken
      // for \z.
      ++i;
    }
    if (last == 0) {
      source_ = s;
    } else {
      rewritten.append(s.substr(last));
      own_ = std::make_unique<std::string>(std::move(rewritten));
      source_ = *own_;
    }
  }
  for (std::size_t i = 0; i + 1 < source_.size(); ++i) {
    if (source_[i] == '\\' && is_digit(source_[i + 1])) {
      has_back_references_ = true;
      break;
    }
  }
}

// A borrowed source is shared, but an owned one is cloned and source_ pointed at the clone; the
// copied view would dangle once other is gone.
RegExpSource::RegExpSource(const RegExpSource& other)
    : source_(other.source_),
      rule_id_(other.rule_id_),
      has_back_references_(other.has_back_references_),
      needs_groups_(other.needs_groups_) {
  if (other.own_) {
    own_ = std::make_unique<std::string>(*other.own_);
    source_ = *own_;
  }
}

// Captured text is escaped so that it matches literally: "^\1$" with "a.b" as capture 1 becomes
// "^a\.b$". A reference to a capture that does not exist is replaced by nothing.
std::string RegExpSource::resolve_back_references(std::string_view line, std::span<const Capture> captures) const {
  std::string out;
  out.reserve(source_.size());
  for (std::size_t i = 0; i < source_.size();) {
    if (source_[i] == '\\' && i + 1 < source_.size() && is_digit(source_[i + 1])) {
      std::size_t index;
      std::size_t next = read_number(source_, i + 1, index);
      if (index < captures.size()) {
        for (char c : captured(line, captures[index])) {
          if (std::string_view("\\|([{}]).?*+^$").find(c) != std::string_view::npos) out += '\\';
          out += c;
        }
      }
      i = next;
      continue;
    }
    out += source_[i++];
  }
  return out;
}

// has_back_references_ keeps its value although the new text may hold no reference, because
// compile uses it to keep this source out of the pool.
void RegExpSource::set_source(std::string source) {
  if (source == source_) return;
  own_ = std::make_unique<std::string>(std::move(source));
  source_ = *own_;
}

void RegExpSourceList::push(const RegExpSource* source) { items_.push_back(source); }

void RegExpSourceList::unshift(const RegExpSource* source) { items_.insert(items_.begin(), source); }

// Call this at most once per list: a second call would free the first copy while items_ still
// points at it.
void RegExpSourceList::add_own(const RegExpSource& source, bool at_end) {
  own_ = std::make_unique<RegExpSource>(source);
  if (at_end)
    push(own_.get());
  else
    unshift(own_.get());
}

// The early return keeps the compiled scanner when successive begin matches yield the same end
// text. Otherwise the pointer compile returned earlier dies here.
void RegExpSourceList::set_own_source(const std::string& source) {
  if (!own_ || own_->source() == source) return;
  compiled_.reset();
  own_->set_source(source);
}

CompiledScanner* RegExpSourceList::compile(RegexPool& pool, std::string* error) {
  if (compiled_) return compiled_.get();
  std::vector<std::string> sources;
  std::unique_ptr<bool[]> owned(new bool[items_.size() + 1]);
  std::unique_ptr<bool[]> groups(new bool[items_.size() + 1]);
  auto result = std::make_unique<CompiledScanner>();
  bool any_owned = false;
  sources.reserve(items_.size());
  result->rules.reserve(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const RegExpSource* item = items_[i];
    sources.emplace_back(item->source());
    // A source resolved against one line's captures is not worth pooling.
    owned[i] = item == own_.get() && item->has_back_references();
    any_owned = any_owned || owned[i];
    groups[i] = item->needs_groups();
    result->rules.push_back(item->rule_id());
  }
  const std::span<const bool> group_flags(groups.get(), items_.size());
  result->scanner = any_owned ? Scanner::compile(pool, sources, std::span<const bool>(owned.get(), items_.size()),
                                                 group_flags, error)
                              : pool.shared_scanner(sources, group_flags, error);
  // Nothing is cached on failure, so the next call tries again with the list intact.
  if (!result->scanner) return nullptr;
  compiled_ = std::move(result);
  // Only a list with a source that changes per begin match compiles again;
  // the others keep just their scanner (large grammars have many lists).
  if (!own_) std::vector<const RegExpSource*>().swap(items_);
  return compiled_.get();
}

}  // namespace highlight

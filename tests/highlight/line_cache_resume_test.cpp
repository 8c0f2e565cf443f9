// A long line drawn in part is taken up again from a point inside it after
// each edit. Over seeded edits, undos and redos of long lines, every frame
// must have the colours of highlighting the whole text from line 0: the
// targeted edits change constructs whose colour depends on text far after
// them, which is where taking up from too late a point would show.
#include "highlight/line_cache.hpp"
#include "vector_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using highlight::LineCache;
using highlight::LineRuns;
using highlight::SpanStyle;

using Lines = highlight_test::VectorLines;

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The style of each byte of line `row`, highlighting the whole text at once.
std::vector<SpanStyle> whole_text_styles(std::string_view ext, const std::vector<std::string>& lines, std::size_t row) {
  std::vector<SpanStyle> out;
  std::size_t r = 0;
  for (const highlight::StyledSpan& span : highlight::highlighter().highlight_text(ext, joined(lines))) {
    for (char c : span.text) {
      if (c == '\n') {
        if (r++ == row) return out;
      } else if (r == row) {
        out.push_back(span.style);
      }
    }
  }
  return out;
}

std::string repeated(std::string_view piece, std::size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += piece;
  return out;
}

// Typed at the line's end, near its start, or right after a random one of `after`.
enum class Where { End, Start, After };
struct Targeted {
  std::string text;
  Where where;
  std::string after = {};
};

struct Language {
  std::string ext;
  std::string line;
  std::vector<std::string> typed;  // random pieces
  std::vector<Targeted> targeted;
  std::string opener;  // a line before that changes the state the long line starts in
};

std::vector<Language> languages() {
  auto params = [](std::size_t bytes) {
    std::string out;
    for (int i = 0; out.size() < bytes; ++i) out += (i ? ", p" : "p") + std::to_string(i);
    return out;
  };
  // Parameter lists read to their end from their "(": short ones within
  // what a point's searches read, the last one far.
  return {
      {"js",
       repeated("var s=\"a/*b\",r=/x\\/y/g;if(a<b){f(`t${i}`)}g=(" + params(400) + ", z);", 9'000) + "f=(" +
           params(9'000) + ")",
       {"(", ")", "=>", "`", "\"", "/*", "*/", "{", "}", ";", "x", " "},
       {{"=>1", Where::End},
        {"(", Where::Start},
        {")=>0", Where::End},
        {"*/", Where::End},
        {"/*", Where::Start},
        {"=>0", Where::After, "z)"}},
       "/*"},
      {"css",
       repeated("a.b > c:hover, #d ~ e[f=\"g\"], ", 18'000),
       {"{", "}", ";", ":", "\"", "/*", "*/", ",", "a", " "},
       {{"{", Where::End}, {";", Where::End}, {"}", Where::End}, {"\"", Where::End}, {"*/", Where::End}},
       "/*"},
      {"json",
       "[" + repeated("{\"k\": \"v\", \"n\": [1, 2.5e3, true, null]}, ", 18'000) + "{}]",
       {"\"", ":", ",", "{", "}", "[", "]", "\\", "1", " "},
       {{"\"", Where::End}, {"\"", Where::Start}, {"]", Where::End}, {"\\", Where::End}},
       "{\"k\": ["},
      {"md",
       "Some " + repeated("*em* `code` **strong** [link](http://x.y) _u_ text ", 18'000),
       {"*", "**", "`", "_", "[", "]", "(", ")", "<", ">", " ", "x"},
       {{"`", Where::End}, {"`", Where::Start}, {"**", Where::End}, {"*", Where::Start}, {"_", Where::End}, {"](u)", Where::End}},
       "```"},
      {"c",
       "static const int table[] = {" + repeated("0x1f, 'a', \"s\\n\", -3 /* n */, ", 18'000),
       {"{", "}", "\"", "'", "/*", "*/", ";", ",", "\\", "1", " "},
       {{"};", Where::End}, {"*/", Where::End}, {"\"", Where::End}, {"/*", Where::Start}, {"'", Where::End}},
       "/*"},
  };
}

// One language's session: the long line sits between two short ones, and
// every frame draws it last (a prefix of it, its edit or all of it), as a
// screen does that shows the line's start, or scrolls along it.
void session(const Language& lang, unsigned seed) {
  Lines doc;
  doc.lines = {"x", lang.line, "y"};
  LineCache cache(lang.ext);
  std::mt19937 rng(seed);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  std::vector<std::string> undo, redo;
  std::size_t last_edit = 0;
  for (int step = 0; step < 24; ++step) {
    std::string& line = doc.lines[1];
    const std::size_t what = pick(11);
    if (what == 10) {
      doc.lines[0] = doc.lines[0] == "x" ? lang.opener : "x";
      cache.edited(0);
    } else if (what < 2 && !undo.empty()) {
      redo.push_back(std::exchange(line, undo.back()));
      undo.pop_back();
    } else if (what < 3 && !redo.empty()) {
      undo.push_back(std::exchange(line, redo.back()));
      redo.pop_back();
    } else {
      undo.push_back(line);
      redo.clear();
      if (what < 7) {
        const Targeted& t = lang.targeted[pick(lang.targeted.size())];
        last_edit = t.where == Where::End ? line.size() : pick(8);
        if (t.where == Where::After) {
          std::vector<std::size_t> places;
          for (std::size_t at = line.find(t.after); at != std::string::npos; at = line.find(t.after, at + 1))
            places.push_back(at + t.after.size());
          if (places.empty()) continue;
          last_edit = places[pick(places.size())];
        }
        line.insert(last_edit, t.text);
      } else if (what < 9) {
        last_edit = pick(line.size() + 1);
        line.insert(last_edit, lang.typed[pick(lang.typed.size())]);
      } else {
        last_edit = pick(line.size());
        line.erase(last_edit, 1 + pick(4));
      }
    }
    if (what != 10) cache.edited(1);
    // Sometimes two edits come before a frame.
    if (pick(5) == 0) continue;
    const std::size_t size = line.size();
    const std::size_t views[] = {200, std::min(size, last_edit + 100), size, pick(size + 1)};
    const std::size_t through = views[pick(4)];
    const std::vector<std::size_t> drawn = {1, through};
    const std::vector<LineRuns>& got = cache.runs(doc, 0, 2, drawn);
    ASSERT_EQ(got.size(), 2u);
    ASSERT_TRUE(got[1]) << lang.ext << " step " << step;
    const std::vector<SpanStyle> want = whole_text_styles(lang.ext, doc.lines, 1);
    const std::size_t need = std::min(through, size);
    ASSERT_GE(got[1]->empty() ? 0 : got[1]->back().end, need) << lang.ext << " step " << step;
    for (const highlight::StyledRun& run : *got[1])
      for (std::size_t at = run.start; at < std::min(run.end, need); ++at)
        ASSERT_TRUE(want[at] == run.style) << lang.ext << " seed " << seed << " step " << step << " byte " << at
                                           << " of " << size << ", drawn through " << through;
  }
}

// The frame drawn of `doc` through byte `through` of line 1 against the whole text.
::testing::AssertionResult frame_as_whole_text(LineCache& cache, const Lines& doc, std::string_view ext,
                                               std::size_t through) {
  const std::vector<std::size_t> drawn = {1, through};
  const std::vector<LineRuns>& got = cache.runs(doc, 0, 2, drawn);
  if (got.size() != 2 || !got[1]) return ::testing::AssertionFailure() << "no runs";
  const std::vector<SpanStyle> want = whole_text_styles(ext, doc.lines, 1);
  const std::size_t need = std::min(through, doc.lines[1].size());
  if ((got[1]->empty() ? 0 : got[1]->back().end) < need) return ::testing::AssertionFailure() << "runs too short";
  for (const highlight::StyledRun& run : *got[1])
    for (std::size_t at = run.start; at < std::min(run.end, need); ++at)
      if (!(want[at] == run.style)) return ::testing::AssertionFailure() << "byte " << at;
  return ::testing::AssertionSuccess();
}

// A "(" typed right after a word makes it a function's name: the search that
// coloured the word read the byte after it. Typed after every word of a
// stretch, it lands on points too, whose searches read past them.
TEST(LineCacheResume, AnOpeningParenthesisAfterEachWordColoursItsWordAsWholeTextDoes) {
  const Language js = languages()[0];
  Lines doc;
  doc.lines = {"x", js.line, "y"};
  LineCache cache(js.ext);
  const std::string line = js.line;
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  std::size_t tried = 0;
  for (std::size_t at = 3'000; at < 3'600; ++at) {
    if (!is_word(line[at - 1]) || is_word(line[at])) continue;
    ++tried;
    ASSERT_TRUE(frame_as_whole_text(cache, doc, js.ext, at + 64));
    doc.lines[1].insert(at, "(");
    cache.edited(1);
    ASSERT_TRUE(frame_as_whole_text(cache, doc, js.ext, at + 64)) << "\"(\" typed at " << at;
    doc.lines[1] = line;
    cache.edited(1);
  }
  EXPECT_GT(tried, 40u);
}

TEST(LineCacheResume, EditsOfLongLinesGiveTheColoursOfTheWholeText) {
  for (const Language& lang : languages())
    for (unsigned seed : {1u, 2u}) {
      SCOPED_TRACE(lang.ext);
      session(lang, seed);
      if (HasFatalFailure()) return;
    }
}

}  // namespace

// The chunked line store with tiny chunks, so that a few dozen lines cross
// many chunk boundaries: random edits against a vector of lines, while
// earlier copies (what undo snapshots hold) must stay untouched.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "buffer/lines.hpp"

namespace {

using buffer::Lines;

// Limits this small let the eleven-line text below need three chunks, and let one 70-byte insert
// exceed max_bytes by itself.
constexpr Lines::Limits kTiny{.fill_lines = 4, .max_lines = 8, .min_lines = 2, .max_bytes = 64};

// Reads through line(i) into owned strings, so the result stays fixed while the store is edited
// further.
std::vector<std::string> as_vector(const Lines& l) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < l.line_count(); ++i) v.emplace_back(l.line(i));
  return v;
}

// The largest size_t means the two are equal. When one is a prefix of the other, the answer is the
// shorter length: {a, b} against {a, b, c} gives 2.
std::size_t naive_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return i;
  }
  return a.size() == b.size() ? static_cast<std::size_t>(-1) : n;
}

TEST(Lines, FromTextSplitsIntoChunksAndJoinsBack) {
  const std::string text = "a\nbb\r\n\nccc\nd\ne\nf\ng\nh\ni\nj";
  const Lines l = Lines::from_text(text, kTiny);
  EXPECT_EQ(as_vector(l), (std::vector<std::string>{"a", "bb", "", "ccc", "d", "e", "f", "g", "h", "i", "j"}));
  // Eleven lines at fill_lines = 4 make chunks of 4, 4 and 3.
  EXPECT_EQ(l.chunk_count(), 3u);
  // Joining ends each line with a bare \n, so the \r of "bb" is gone and "j" gains a newline that
  // the input lacked.
  EXPECT_EQ(l.joined(), "a\nbb\n\nccc\nd\ne\nf\ng\nh\ni\nj\n");
}

// Applies each edit to the store and to a vector, then compares both after every step, along with
// the saved copies. The fixed seed makes a failing step number repeatable.
TEST(Lines, RandomEditsMatchAVectorAndLeaveCopiesAlone) {
  std::mt19937 rng(7);
  std::string text;
  for (int i = 0; i < 60; ++i) text += std::string(rng() % 6, static_cast<char>('a' + i % 26)) + "\n";
  Lines lines = Lines::from_text(text, kTiny);
  std::vector<std::string> model = as_vector(lines);
  std::vector<std::pair<Lines, std::vector<std::string>>> copies;

  for (int step = 0; step < 20000; ++step) {
    // Alternate phases that grow and shrink the document around one spot.
    const bool growing = (step / 500) % 2 == 0;
    // Seven times in eight the row sits a third of the way down (row 20 of 60), so edits pile up
    // in the same few chunks. The model keeps at least one line, which the modulo needs.
    const std::size_t row = rng() % 8 == 0 ? rng() % model.size()
                                           : std::min<std::size_t>(model.size() - 1, model.size() / 3);
    std::string& m = model[row];
    switch (rng() % 6) {
      case 0: {  // insert, sometimes long enough to overflow a chunk's bytes
        const std::size_t at = rng() % (m.size() + 1);
        const std::string s(rng() % 10 == 0 ? 70 : rng() % 4, static_cast<char>('A' + step % 26));
        lines.insert(row, at, s);
        m.insert(at, s);
        break;
      }
      case 1: {  // erase
        if (m.empty()) break;
        const std::size_t at = rng() % m.size();
        // Since at is below m.size(), n runs from 1 to the rest of the line, and the erase stays
        // inside it.
        const std::size_t n = 1 + rng() % (m.size() - at);
        lines.erase(row, at, n);
        m.erase(at, n);
        break;
      }
      case 2:
      case 3: {
        if (growing || model.size() < 3) {
          const std::size_t at = rng() % (m.size() + 1);
          const std::string prefix(rng() % 3, ' ');
          // The tail must be copied before the resize cuts it off, and m must not be used after
          // the insert, which may move the vector's strings.
          std::string rest = prefix + m.substr(at);
          lines.split(row, at, prefix);
          m.resize(at);
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(row) + 1, std::move(rest));
        } else if (row + 1 < model.size()) {
          lines.join_with_next(row);
          m += model[row + 1];
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(row) + 1);
        }
        break;
      }
      // Together with cases 2 and 3, about four steps in six join while shrinking, against two in
      // six that split while growing, so each shrinking phase can undo the growth before it.
      default: {  // join (shrinks; empties and merges chunks)
        if (growing || row + 1 >= model.size()) break;
        lines.join_with_next(row);
        m += model[row + 1];
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(row) + 1);
        break;
      }
    }
    if (rng() % 50 == 0) {
      // Evicting a random copy rather than the oldest lets some live through many later edits.
      if (copies.size() == 6) copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(rng() % 6));
      copies.emplace_back(lines, model);
    }

    ASSERT_EQ(as_vector(lines), model) << "step " << step;
    ASSERT_LE(lines.chunk_count(), lines.line_count()) << "an empty chunk survived, step " << step;
    for (const auto& [copy, expected] : copies) {
      ASSERT_EQ(as_vector(copy), expected) << "a copy changed, step " << step;
      ASSERT_EQ(lines.first_difference(copy), naive_difference(model, expected)) << "step " << step;
    }
  }
  EXPECT_EQ(lines.joined(), [&] {
    std::string s;
    for (const auto& l : model) s += l + "\n";
    return s;
  }());
}

// A paste inserts many lines at once into one chunk, which must come back to
// size; an earlier copy (an undo snapshot) keeps what it had.
TEST(Lines, InsertLinesMatchesAVector) {
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line" + std::to_string(i) + "\n";
  Lines lines = Lines::from_text(text, kTiny);
  std::vector<std::string> model = as_vector(lines);
  for (std::size_t count : {1u, 2u, 3u, 9u, 40u, 200u}) {
    SCOPED_TRACE(count);
    const Lines before = lines;
    const std::vector<std::string> model_before = model;
    std::vector<std::string> owned;
    for (std::size_t i = 0; i < count; ++i) owned.push_back(std::string(rng() % 5, 'a' + static_cast<char>(i % 26)));
    // These views point into owned, which must stay alive and unchanged through insert_lines.
    const std::vector<std::string_view> pieces(owned.begin(), owned.end());
    const std::size_t row = rng() % model.size();
    const std::size_t at = rng() % (model[row].size() + 1);
    lines.insert_lines(row, at, pieces);

    // The first piece joins the text before at, and the last takes the tail. Inserting {"a", "bb"}
    // into "line3" at 2 gives "lia" and "bbne3"; with a single piece both ends land on the same
    // row.
    const std::string tail = model[row].substr(at);
    model[row].resize(at);
    model[row] += owned.front();
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(row) + 1, owned.begin() + 1, owned.end());
    model[row + count - 1] += tail;
    ASSERT_EQ(as_vector(lines), model);
    ASSERT_EQ(as_vector(before), model_before);
    ASSERT_LE(lines.chunk_count(), lines.line_count());
    ASSERT_EQ(lines.first_difference(before), naive_difference(model, model_before));
  }
}

}  // namespace

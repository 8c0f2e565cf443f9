// Random edits, cursor moves, undos, redos and saves on the chunked buffer,
// checked step by step against a plain vector-of-lines model of the same
// rules. Documents span many chunks and the edits cluster, so lines cross
// chunk boundaries and chunks split, merge and empty out.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "buffer/buffer.hpp"
#include "helpers.hpp"
#include "text/utf8.hpp"

namespace {

using buffer::Buffer;

// The rules in their most direct form: full copies for snapshots.
struct Model {
  // A snapshot holds the state from before an edit; col counts scalars, not bytes.
  struct Snap {
    std::vector<std::string> lines;
    std::size_t row, col;
    std::uint64_t state;
  };
  std::vector<std::string> lines{""};
  std::size_t row = 0, col = 0;
  bool run = false;
  std::deque<Snap> undo_stack, redo_stack;
  // Each edit takes a new number from next, and none is reused, so state == saved only at the
  // saved text. Type (1), save, undo (0), type again (2): still modified, as 2 is not 1.
  std::uint64_t state = 0, saved = 0, next = 1;

  std::size_t len(std::size_t r) const { return text::char_count(lines[r]); }
  std::size_t byte(std::size_t c) const { return text::byte_offset(lines[row], c); }
  // Must run before the edit, since it copies the current lines. Typing within a run adds no
  // snapshot, and redo needs no clearing there: the push that opened the run emptied it, and
  // restore ends the run.
  void push(bool typed) {
    if (!(typed && run)) {
      undo_stack.push_back({lines, row, col, state});
      if (undo_stack.size() > buffer::UNDO_LIMIT) undo_stack.pop_front();
      redo_stack.clear();
      run = typed;
    }
    state = next++;
  }
  void type(char32_t c) {
    push(true);
    lines[row].insert(byte(col), text::to_utf8(c));
    ++col;
  }
  // Indentation comes from the whole line, even when the cursor is inside it: "    x" split at
  // column 2 leaves "  " and "      x", with the cursor at 4. If the last non-blank before the
  // cursor is '{', four more spaces are added.
  void newline() {
    push(false);
    std::string& l = lines[row];
    const std::string indent = l.substr(0, l.find_first_not_of(" \t") == std::string::npos
                                                ? l.size()
                                                : l.find_first_not_of(" \t"));
    const std::string kept = l.substr(0, byte(col));
    const auto last = kept.find_last_not_of(" \t");
    const std::string add = last != std::string::npos && kept[last] == '{' ? indent + "    " : indent;
    const std::string rest = l.substr(byte(col));
    // l refers into lines, so it is cut here, before the insert below can move the strings.
    l = kept;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1, add + rest);
    ++row;
    col = text::char_count(add);
  }
  // The push comes first even at the start of the document, where nothing is removed, so that key
  // still costs an undo step and a new state.
  void backspace() {
    push(false);
    if (col > 0) {
      const std::size_t from = byte(col - 1), to = byte(col);
      lines[row].erase(from, to - from);
      --col;
    } else if (row > 0) {
      // The column is taken before the lines merge: "ab" and "cd" become "abcd" with the cursor at
      // 2.
      col = len(row - 1);
      lines[row - 1] += lines[row];
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row));
      --row;
    }
  }
  void del() {
    push(false);
    if (col < len(row)) {
      const std::size_t from = byte(col), to = byte(col + 1);
      lines[row].erase(from, to - from);
    } else if (row + 1 < lines.size()) {
      lines[row] += lines[row + 1];
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(row) + 1);
    }
  }
  // Signed arithmetic lets a move past the start clamp to 0 instead of wrapping. The column is
  // clamped to the new row's length, so moving left at column 0 stays on the row.
  void move(long dr, long dc) {
    row = static_cast<std::size_t>(std::clamp<long>(static_cast<long>(row) + dr, 0, static_cast<long>(lines.size()) - 1));
    col = static_cast<std::size_t>(std::clamp<long>(static_cast<long>(col) + dc, 0, static_cast<long>(len(row))));
    run = false;
  }
  // The present goes onto the other stack before being overwritten. Each call moves one entry
  // across, so both stacks together stay within UNDO_LIMIT and need no trimming here.
  void restore(std::deque<Snap>& from, std::deque<Snap>& to) {
    Snap s = std::move(from.back());
    from.pop_back();
    to.push_back({lines, row, col, state});
    lines = std::move(s.lines);
    state = s.state;
    run = false;
    row = std::min(s.row, lines.size() - 1);
    col = std::min(s.col, len(row));
  }
  bool undo() { return undo_stack.empty() ? false : (restore(undo_stack, redo_stack), true); }
  bool redo() { return redo_stack.empty() ? false : (restore(redo_stack, undo_stack), true); }
};

std::string random_document(std::mt19937& rng, std::size_t lines) {
  std::string s;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t n = rng() % 50 == 0 ? 3000 + rng() % 3000 : rng() % 12;  // a few long lines
    for (std::size_t k = 0; k < n; ++k) s += static_cast<char>('a' + (k + i) % 26);
    s += '\n';
  }
  return s;
}

// The line count is checked first so that the row loop reads only rows the buffer has.
void expect_same(const Buffer& b, const Model& m, int step) {
  ASSERT_EQ(b.line_count(), m.lines.size()) << "step " << step;
  for (std::size_t i = 0; i < m.lines.size(); ++i) ASSERT_EQ(b.line(i), m.lines[i]) << "step " << step << " row " << i;
  ASSERT_EQ(b.cursor_row, m.row) << "step " << step;
  ASSERT_EQ(b.cursor_col, m.col) << "step " << step;
  ASSERT_EQ(b.typing_run, m.run) << "step " << step;
  ASSERT_EQ(b.modified(), m.state != m.saved) << "step " << step;
  ASSERT_EQ(b.undo_depth(), m.undo_stack.size()) << "step " << step;
  ASSERT_EQ(b.redo_depth(), m.redo_stack.size()) << "step " << step;
}

TEST(ChunkedBuffer, AgreesWithAPlainModelOverRandomEdits) {
  static const char32_t kTyped[] = {U'a', U'{', U' ', U'é', U'€', U'😀', U'\t'};
  buffer_test::TempDir dir;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    // Seeds 1 to 4 give documents of 600, 800, 1000 and 1200 lines.
    const std::string doc = random_document(rng, 400 + 200 * seed);
    const auto file = dir / ("doc" + std::to_string(seed) + ".txt");
    buffer_test::write_file(file, doc);
    Buffer b = *Buffer::open(file);
    Model m;
    m.lines.clear();
    for (std::size_t i = 0; i < b.line_count(); ++i) m.lines.emplace_back(b.line(i));
    // The editor view's highlighting cache: rows it holds must still be right
    // everywhere above the row the buffer reports as dirty.
    std::vector<std::string> cache;

    int saves = 0;
    for (int step = 0; step < 4000; ++step) {
      // Edits cluster around a wandering focus row, so chunks there are
      // repeatedly emptied by joins and overfilled by splits.
      const unsigned op = rng() % 100;
      if (op < 4) {
        const std::size_t r = rng() % m.lines.size();
        const std::size_t c = rng() % (m.len(r) + 1);
        // Setting the fields directly, unlike move, leaves a typing run open, so the next typed
        // character adds no snapshot even in a distant row.
        b.cursor_row = m.row = r;
        b.cursor_col = m.col = c;
      } else if (op < 30) {
        const char32_t c = kTyped[rng() % std::size(kTyped)];
        b.insert_char(c);
        m.type(c);
      } else if (op < 45) {
        b.insert_newline();
        m.newline();
      } else if (op < 62) {
        b.backspace();
        m.backspace();
      } else if (op < 72) {
        b.delete_forward();
        m.del();
      } else if (op < 80) {
        // The casts come before the subtraction, so dr spans -3 to 3 and dc -4 to 4 without
        // unsigned wrapping.
        const long dr = static_cast<long>(rng() % 7) - 3, dc = static_cast<long>(rng() % 9) - 4;
        b.move_cursor(dr, dc);
        m.move(dr, dc);
      } else if (op < 82) {
        b.insert_text(buffer::INDENT_UNIT);
        for (char32_t c : text::scalars(buffer::INDENT_UNIT)) m.type(c);
        // The inserted unit may extend a run already open, but closes it afterwards, so the next
        // character starts a new undo step.
        m.run = false;
      } else if (op < 91) {
        ASSERT_EQ(b.undo(), m.undo());
      } else if (op < 99) {
        ASSERT_EQ(b.redo(), m.redo());
      } else if (saves < 8) {
        ++saves;
        ASSERT_TRUE(b.save().has_value());
        m.saved = m.state;
      }
      expect_same(b, m, step);
      if (!b.modified()) {
        ASSERT_EQ(b.contents(), buffer_test::read_file(file));
      }

      const std::size_t dirty = b.take_first_dirty_row();
      // Rows below this bound are claimed unchanged and must match the cache; the rest are
      // refilled. A dirty row reported too high fails here, while one too low passes and only
      // costs extra copying.
      const std::size_t kept = std::min({dirty, cache.size(), b.line_count()});
      for (std::size_t i = 0; i < kept; ++i) ASSERT_EQ(cache[i], b.line(i)) << "step " << step;
      cache.resize(b.line_count());
      for (std::size_t i = kept; i < cache.size(); ++i) cache[i] = b.line(i);
    }
    // Without a save, the comparison with the file would only have covered returns to the opened
    // text.
    if (saves == 0) ADD_FAILURE() << "seed " << seed << " never saved";
  }
}

}  // namespace

// The history's memory and edits that cannot get memory. This executable
// replaces the global allocator with one that counts the bytes in use and
// can fail the Nth allocation from a chosen point on, so the tests see what
// the heap really holds and every allocation an edit makes can be refused.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/handle_key.hpp"
#include "buffer/buffer.hpp"

namespace {

std::size_t g_live = 0;        // bytes held by operator new now
long g_fail_countdown = -1;    // fails the allocation that brings it to 0; -1: never
bool g_failed = false;         // the countdown reached 0 since it was armed

void* allocate(std::size_t n) {
  if (g_fail_countdown > 0 && --g_fail_countdown == 0) {
    g_fail_countdown = -1;
    g_failed = true;
    throw std::bad_alloc();
  }
  void* p = std::malloc(n == 0 ? 1 : n);
  if (!p) throw std::bad_alloc();
  g_live += malloc_usable_size(p);
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using buffer::Buffer;

constexpr std::size_t MiB = 1024 * 1024;

// --- the budget -------------------------------------------------------------

// Each Backspace at the end of an 8 MiB line copies the line into the history
// (the snapshot keeps the old one). Without a budget a hundred of them hold
// 800 MiB; with it the newest steps that fit in 64 MiB are kept.
TEST(HistoryBudget, BackspacesInAnEightMebibyteLineStayWithinTheBudget) {
  const std::size_t line_bytes = 8 * MiB - 1;
  Buffer b = Buffer::from_text(std::string(line_bytes, 'x') + "\n");
  const std::size_t with_text = g_live;
  b.cursor_col = b.line_len(0);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(b.backspace());
  EXPECT_LE(b.history_bytes(), buffer::HISTORY_BUDGET);
  // What the heap holds, measured apart from the buffer's own accounting.
  EXPECT_LE(g_live - std::min(g_live, with_text), buffer::HISTORY_BUDGET + MiB);
  // The newest steps are the ones kept: each undo gives back one character.
  const std::size_t kept = b.undo_depth();
  EXPECT_GE(kept, 6u);
  EXPECT_LE(kept, 8u);
  for (std::size_t i = 1; i <= kept; ++i) {
    ASSERT_TRUE(b.undo());
    EXPECT_EQ(b.line_len(0), line_bytes - 100 + i);
  }
  EXPECT_FALSE(b.undo());
  // Redo takes the text forward again, within the budget as well.
  while (b.redo()) EXPECT_LE(b.history_bytes(), buffer::HISTORY_BUDGET);
  EXPECT_EQ(b.line_len(0), line_bytes - 100);
}

// A document of many chunks: an edit copies only the chunk it touches, and
// the accounting follows what the heap holds; with a small budget the
// oldest steps go first.
TEST(HistoryBudget, OldestStepsGiveWayAndTheCountMatchesTheHeap) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += std::string(1000, static_cast<char>('a' + i % 26)) + "\n";
  Buffer b = Buffer::from_text(text);
  const std::size_t with_text = g_live;
  // Edits far apart, each in a chunk of its own.
  std::vector<std::size_t> counted_after;
  for (std::size_t r = 0; r < 400; r += 40) {
    b.cursor_row = r;
    b.cursor_col = 0;
    ASSERT_TRUE(b.delete_forward());
    counted_after.push_back(b.history_bytes());
  }
  ASSERT_EQ(b.undo_depth(), 10u);
  const std::size_t counted = b.history_bytes();
  const std::size_t measured = g_live - with_text;
  EXPECT_GT(counted, 10 * 30000u);  // ten copied chunks of about 32 KB
  EXPECT_LE(counted, measured);     // never less than the heap holds beyond the text...
  EXPECT_GE(counted + 4096, measured) << "counted " << counted << ", measured " << measured;  // ...give or take the text's own growth

  // A budget for three of those steps keeps the three newest.
  const std::size_t budget = counted_after[2] + 1000;
  b.set_history_budget(budget);
  EXPECT_LE(b.history_bytes(), budget);
  EXPECT_EQ(b.undo_depth(), 3u);
  for (std::size_t r : {360u, 320u, 280u}) {
    ASSERT_TRUE(b.undo());
    EXPECT_EQ(b.cursor_row, r);
    EXPECT_EQ(b.line_len(r), 1000u);
  }
  EXPECT_FALSE(b.undo());
  EXPECT_EQ(b.line_len(240), 999u);  // older edits stay, no longer undoable
}

// An edit larger than the whole budget cannot be undone, but is made.
TEST(HistoryBudget, AStepLargerThanTheBudgetIsNotKept) {
  Buffer b = Buffer::from_text(std::string(200000, 'y') + "\n");
  b.set_history_budget(100000);
  ASSERT_TRUE(b.insert_char(U'z'));
  EXPECT_EQ(b.undo_depth(), 0u);
  EXPECT_LE(b.history_bytes(), 100000u);
  EXPECT_EQ(b.line_len(0), 200001u);
  EXPECT_TRUE(b.modified());
}

// --- failed allocations -----------------------------------------------------

struct Observed {
  std::string text;
  std::size_t row, col, undo, redo;
  bool modified, typing_run;
  bool operator==(const Observed&) const = default;
};

void PrintTo(const Observed& o, std::ostream* os) {
  *os << o.text.size() << " bytes, cursor " << o.row << ":" << o.col << ", undo " << o.undo << ", redo " << o.redo
      << (o.modified ? ", modified" : "") << (o.typing_run ? ", typing" : "");
}

Observed observe(const Buffer& b) {
  return {b.contents(), b.cursor_row, b.cursor_col, b.undo_depth(), b.redo_depth(), b.modified(), b.typing_run};
}

struct EditCase {
  const char* name;
  std::function<Buffer()> make;
  std::function<bool(Buffer&)> edit;
  // False where the edit is never refused: it finds room enough, or has
  // history steps to give way.
  bool refusable = true;
};

// Small chunks are not needed: a long text already has several, and the
// last case pastes enough to make the chunk split.
std::string many_lines() {
  std::string s;
  for (int i = 0; i < 3000; ++i) s += "linha " + std::to_string(i) + " com algum texto\n";
  return s;
}

Buffer at(std::string_view text, std::size_t row, std::size_t col) {
  Buffer b = Buffer::from_text(text);
  b.cursor_row = row;
  b.cursor_col = col;
  return b;
}

// Fails the 1st, 2nd, ... allocation of each edit in turn: each time the
// edit is either refused with the buffer exactly as it was (only when there
// is no history to give way), or made whole (an allocation that only tidies
// the chunks may fail without harm; older steps may have given way).
TEST(FailedAllocation, AnEditIsRefusedWholeOrMadeWhole) {
  const std::string long_text = many_lines();
  const std::string paste = "um\r\ndois\ntr" + std::string(70000, 'p');
  const std::vector<EditCase> cases = {
      {"first typed character", [&] { return at(long_text, 1500, 3); }, [](Buffer& b) { return b.insert_char(U'é'); }},
      {"typed character inside a run",
       [&] {
         Buffer b = at(long_text, 1500, 3);
         b.insert_char(U'a');
         return b;
       },
       [](Buffer& b) { return b.insert_char(U'b'); }, false},
      {"tab", [&] { return at(long_text, 10, 0); }, [](Buffer& b) { return b.insert_text(buffer::INDENT_UNIT); }},
      {"enter after a brace", [] { return at("  if (x) {\nb\n", 0, 10); }, [](Buffer& b) { return b.insert_newline(); }},
      {"backspace joining chunks", [&] { return at(long_text, 1500, 0); }, [](Buffer& b) { return b.backspace(); }},
      {"delete joining lines", [&] { return at(long_text, 7, 23); }, [](Buffer& b) { return b.delete_forward(); }},
      {"multi-line paste",
       [&] { return at(long_text, 2999, 5); }, [&](Buffer& b) { return b.paste(paste); }},
      {"edit after an undo (the history gives way instead of a refusal)",
       [&] {
         Buffer b = at(long_text, 3, 3);
         b.insert_char(U'x');
         b.insert_newline();
         b.undo();
         return b;
       },
       [](Buffer& b) { return b.backspace(); }, false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer reference = c.make();
    ASSERT_TRUE(c.edit(reference));
    const Observed done = observe(reference);
    bool refused_once = false;
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 1000) << "the edit never ran without a failure";
      Buffer b = c.make();
      const Observed before = observe(b);
      g_failed = false;
      g_fail_countdown = n;
      const bool made = c.edit(b);
      g_fail_countdown = -1;
      const Observed after = observe(b);
      if (!made) {
        EXPECT_EQ(after, before) << "allocation " << n;
        EXPECT_EQ(before.undo + before.redo, 0u) << "refused while steps could have given way";
        refused_once = true;
        // Still usable, and the same edit now succeeds.
        ASSERT_TRUE(c.edit(b)) << "allocation " << n;
        EXPECT_EQ(observe(b), done) << "allocation " << n;
      } else {
        Observed same_history = after;
        same_history.undo = done.undo;
        same_history.redo = done.redo;
        EXPECT_EQ(same_history, done) << "allocation " << n;
        EXPECT_LE(after.undo, done.undo);
        for (std::size_t r = 0; r < b.line_count(); ++r) ASSERT_EQ(b.line(r), reference.line(r));
      }
      if (!g_failed) break;  // n passed the edit's last allocation
    }
    EXPECT_EQ(refused_once, c.refusable);
  }
}

// Out of memory, the history gives way, half of it at a time, before an
// edit or a save fails: the text is what must not be lost.
TEST(FailedAllocation, OlderStepsGiveWayBeforeAnEditOrASaveFails) {
  Buffer b = at(many_lines(), 0, 0);
  for (int i = 0; i < 8; ++i) {
    b.cursor_row = static_cast<std::size_t>(i) * 300;
    ASSERT_TRUE(b.delete_forward());
  }
  ASSERT_EQ(b.undo_depth(), 8u);
  g_fail_countdown = 1;
  EXPECT_TRUE(b.insert_newline());
  EXPECT_EQ(b.undo_depth(), 5u);  // the older four gave way, the newline added one
  ASSERT_TRUE(b.undo());
  EXPECT_EQ(b.cursor_row, 2100u);  // the newest steps are the ones kept

  char dir_template[] = "/tmp/tessary-memory-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::filesystem::path file = std::filesystem::path(dir_template) / "f.txt";
  b.path = file;
  const std::string text = b.contents();
  const std::size_t steps = b.undo_depth() + b.redo_depth();
  g_fail_countdown = 1;
  ASSERT_TRUE(b.save().has_value());
  EXPECT_LT(b.undo_depth() + b.redo_depth(), steps);
  EXPECT_FALSE(b.modified());
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  std::filesystem::remove_all(dir_template);
}

TEST(FailedAllocation, UndoAndRedoNeedNoMemory) {
  Buffer b = at(many_lines(), 100, 2);
  b.insert_char(U'a');
  b.insert_newline();
  g_fail_countdown = 1;
  g_failed = false;
  EXPECT_TRUE(b.undo());
  EXPECT_TRUE(b.undo());
  EXPECT_TRUE(b.redo());
  g_fail_countdown = -1;
  EXPECT_FALSE(g_failed);
  EXPECT_EQ(b.line(100).substr(0, 4), "lian");
}

TEST(FailedAllocation, TheKeyIsRefusedWithAStatusText) {
  app::App app(std::string("/nonexistent-folder-for-memory"));
  app.tabs.push_back(Buffer::from_text("abc\n"));
  app.status = "antes";
  g_fail_countdown = 1;
  app::handle_key(app, {app::KeyCode::character(U'x'), {}});
  g_fail_countdown = -1;
  EXPECT_EQ(app.status, app::MSG_OUT_OF_MEMORY);
  EXPECT_EQ(app.tabs[0].contents(), "abc\n");
  EXPECT_FALSE(app.tabs[0].modified());
  app::handle_key(app, {app::KeyCode::character(U'x'), {}});
  EXPECT_EQ(app.tabs[0].contents(), "xabc\n");
}

}  // namespace

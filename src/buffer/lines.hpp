#pragma once
// The document's lines, held in chunks of consecutive lines that are shared
// copy-on-write between the buffer and its undo snapshots: copying a `Lines`
// copies only the chunk index, and an edit clones only the chunk it touches.
//
// Row lookup uses a cumulative first-row table (binary search, O(log chunks)).
// Chunks are kept near-uniform: split when they grow past `max_lines` lines
// or `max_bytes` bytes, merged with a neighbour when they shrink below
// `min_lines`, so a 200 000-line file has about 1 600 chunks.
//
// Every edit gives the strong guarantee: when an allocation fails (the
// exception is std::bad_alloc) the lines are as they were. Rebalancing is
// only housekeeping, so a split or merge that cannot get memory is skipped.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace buffer {

class Lines {
 public:
  // Chunk sizes. The defaults suit documents up to the 8 MiB file limit;
  // tests use tiny ones to exercise splits and merges on small texts.
  struct Limits {
    std::size_t fill_lines = 128;       // lines per chunk when loading
    std::size_t max_lines = 256;        // split above this
    std::size_t min_lines = 32;         // try to merge below this
    std::size_t max_bytes = 64 * 1024;  // split above this (unless one line)
  };

  // One empty line.
  Lines();

  // Splits file text into lines: after every "\n", dropping it and a "\r"
  // right before it; a final piece without "\n" is a line only when not
  // empty; no lines at all gives one empty line.
  static Lines from_text(std::string_view text);
  static Lines from_text(std::string_view text, Limits limits);

  std::size_t line_count() const { return first_rows_.back(); }
  // Row must be < line_count(). Valid until the next change of this object.
  std::string_view line(std::size_t row) const;

  // Calls f(line) for rows first, first + 1, ... while it returns true and
  // rows remain; cheaper per line than line() when reading many in a row.
  template <class F>
  void for_each_line(std::size_t first, F&& f) const {
    if (first >= line_count()) return;
    Place p = locate(first);
    for (std::size_t k = p.chunk; k < chunks_.size(); ++k, p.index = 0) {
      const Chunk& c = *chunks_[k];
      for (std::size_t i = p.index; i < c.lines(); ++i)
        if (!f(c.line(i))) return;
    }
  }

  // All lines joined by "\n", with a final "\n".
  std::string joined() const;

  // Byte-level edits of one line; offsets are bytes within the line.
  void insert(std::size_t row, std::size_t byte, std::string_view s);
  void erase(std::size_t row, std::size_t byte, std::size_t count);
  // Cuts line `row` at `byte`; the new line `row + 1` is `prefix` followed
  // by the text that was after the cut.
  void split(std::size_t row, std::size_t byte, std::string_view prefix);
  // Inserts `pieces` at `byte` of line `row`: the first piece continues
  // that line, each further piece starts a new line, and the text that
  // followed `byte` ends the last one. One pass, however many lines.
  void insert_lines(std::size_t row, std::size_t byte, const std::vector<std::string_view>& pieces);
  // Appends line `row + 1` to line `row` and removes it.
  void join_with_next(std::size_t row);

  // The lowest row whose text differs between the two, or npos when equal.
  // Shared chunks are skipped whole, so this costs about one chunk after an edit.
  std::size_t first_difference(const Lines& other) const;

  std::size_t chunk_count() const { return chunks_.size(); }

  // Heap bytes this object holds that `other` does not share: its chunks
  // missing from `other`, and its own chunk index. What keeping a snapshot
  // beside `other` costs. Allocates nothing.
  std::size_t bytes_not_in(const Lines& other) const noexcept;

 private:
  struct Chunk {
    std::string text;                 // the lines back to back, no terminators
    std::vector<std::size_t> starts;  // line i is [starts[i], starts[i+1]); size = lines + 1
    std::size_t lines() const { return starts.size() - 1; }
    std::string_view line(std::size_t i) const {
      return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]);
    }
  };
  struct Place {
    std::size_t chunk;
    std::size_t index;  // line index within the chunk
  };

  Place locate(std::size_t row) const;
  // The chunk for writing: cloned first when a snapshot shares it.
  Chunk& writable(std::size_t k);
  // Splits, merges or drops chunk k as needed, then fixes first_rows_.
  // Never throws: without memory for a split or merge the chunk stays as is.
  void rebalance(std::size_t k) noexcept;
  void try_rebalance(std::size_t k);
  static std::size_t chunk_bytes(const Chunk& c) noexcept;
  void renumber_from(std::size_t k);

  Limits limits_;
  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::vector<std::size_t> first_rows_;  // first_rows_[k] = row of chunk k's first line; back() = total
};

}  // namespace buffer

#pragma once
// The inputs the benchmarks share: a temporary folder for the run, sample
// source files of a given size made in it, and whole-file reading.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace bench_support {

// A fresh folder for this run's files, made on first use and removed at exit.
const std::filesystem::path& run_folder();

// A file of exactly `size` bytes in run_folder(), made once per run: C code
// with the constructs that carry highlighting state from line to line (C++
// for ".cpp"; ".txt" gives the C bytes without highlighting), padded with
// spaces to the size and ending in a line feed.
std::filesystem::path sample_file(std::size_t size, std::string_view extension = ".c");

std::string read_file(const std::filesystem::path& path);

// The process's resident memory.
double resident_mib();

}  // namespace bench_support

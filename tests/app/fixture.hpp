#pragma once
// A temporary folder built by each test, and short names for key presses.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/key.hpp"

namespace app_test {
namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tessary-app-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view rel) const { return path_ / rel; }

  // Creates the file (and its folders) holding exactly `content`.
  fs::path write(std::string_view rel, std::string_view content) const {
    const fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  fs::path mkdir(std::string_view rel) const {
    const fs::path p = path_ / rel;
    fs::create_directories(p);
    return p;
  }

 private:
  fs::path path_;
};

// Runs the rest of the scope with `dir` as the working folder.
class ChangeDir {
 public:
  explicit ChangeDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ChangeDir() { fs::current_path(old_); }
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  fs::path old_;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline app::KeyPress key(app::Key k, app::Modifiers m = {}) { return {app::KeyCode(k), m}; }
inline app::KeyPress ch(char32_t c, app::Modifiers m = {}) { return {app::KeyCode::character(c), m}; }
inline constexpr app::Modifiers CTRL{.ctrl = true};
inline constexpr app::Modifiers SHIFT{.shift = true};
inline constexpr app::Modifiers ALT{.alt = true};
inline constexpr app::Modifiers CTRL_SHIFT{.ctrl = true, .shift = true};
inline app::KeyPress ctrl(char32_t c) { return ch(c, CTRL); }

}  // namespace app_test

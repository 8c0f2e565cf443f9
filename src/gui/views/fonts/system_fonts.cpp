/*
 * Finds fonts installed on the system and gives access to their bytes. find_system_fonts has a
 * fontconfig form, a Windows form and one that finds nothing, chosen when compiling; the first two
 * pass their finds through add_once, which drops embedded fonts and repeats. map_font_file then
 * takes a found path and returns bytes that stay valid for the run. The order of the list matters,
 * because the caller merges the fonts in that order and the first with a glyph supplies it.
 */
#include "gui/views/fonts/system_fonts.hpp"

#include <algorithm>
#include <cstdint>

#ifdef _WIN32
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef TESSARY_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace gui {
namespace {

// One character of each script or symbol set to look for a font for: Han,
// kana, Hangul, emoji beyond DejaVu's, then scripts DejaVu lacks.
constexpr char32_t PROBES[] = {
    U'\u6F22', U'\u3042', U'\uAC00', U'\U0001F980', U'\u2713', U'\u0915', U'\u0985', U'\u0A15', U'\u0A85',
    U'\u0B95', U'\u0C15', U'\u0C95', U'\u0D15', U'\u0D85', U'\u0E01', U'\u0F40', U'\u1000', U'\u1200', U'\u1780',
};

// Judges by the file name alone: "/fonts/DejaVuSans.ttf" is cut after its last separator to
// "DejaVuSans.ttf", which matches. A path without a separator is taken whole.
bool embedded(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  return name.starts_with("DejaVu");
}

// Several probes often lead to the same font. The first find keeps its place, so earlier probes
// decide the priority; two faces of one collection count as different fonts.
void add_once(std::vector<SystemFont>& out, SystemFont font) {
  if (embedded(font.path)) return;
  const auto same = [&](const SystemFont& f) { return f.path == font.path && f.index == font.index; };
  if (std::none_of(out.begin(), out.end(), same)) out.push_back(std::move(font));
}

}  // namespace

#ifdef TESSARY_HAVE_FONTCONFIG
// Asks fontconfig for the best sans-serif match for one probe character at a time.
std::vector<SystemFont> find_system_fonts() {
  std::vector<SystemFont> out;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return out;
  for (const char32_t c : PROBES) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    // The pattern holds its own reference to the set, so ours is released here.
    FcCharSetDestroy(wanted);
    // FcFontMatch expects both substitutions to have been applied to the pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) continue;
    // The best match may still lack the character: then there is none.
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, c) &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      // `file` points into `match`, so the path is copied before the match is destroyed below. The
      // index stays 0 when the pattern names none.
      SystemFont font{reinterpret_cast<const char*>(file), 0, 0.0f};
      FcPatternGetInteger(match, FC_INDEX, 0, &font.index);
      // A font counts as an outline font unless the pattern says otherwise and also gives a pixel
      // size.
      FcBool outline = FcTrue;
      double pixels = 0;
      if (FcPatternGetBool(match, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline &&
          FcPatternGetDouble(match, FC_PIXEL_SIZE, 0, &pixels) == FcResultMatch)
        font.bitmap_size = static_cast<float>(pixels);
      add_once(out, std::move(font));
    }
    FcPatternDestroy(match);
  }
  FcConfigDestroy(config);
  return out;
}
#elif defined(_WIN32)
std::vector<SystemFont> find_system_fonts() {
  std::vector<SystemFont> out;
  const char* windir = std::getenv("WINDIR");
  const std::filesystem::path folder = std::filesystem::path(windir ? windir : "C:\\Windows") / "Fonts";
  // Emoji and symbols, then Chinese, Japanese, Korean and the Indic scripts.
  for (const char* name : {"seguiemj.ttf", "seguisym.ttf", "msyh.ttc", "YuGothR.ttc", "malgun.ttf", "Nirmala.ttf"}) {
    // The error code overload makes a missing folder or file a plain false instead of an
    // exception.
    std::error_code ec;
    const std::filesystem::path p = folder / name;
    if (std::filesystem::is_regular_file(p, ec)) add_once(out, {p.string(), 0, 0.0f});
  }
  return out;
}
#else
std::vector<SystemFont> find_system_fonts() { return {}; }
#endif

#ifdef _WIN32
FontBytes map_font_file(const std::string& path) {
  // Kept for the run, as the atlas needs them.
  static std::deque<std::string> kept;
  // Reads the whole file into memory. A deque does not move its elements when it grows at the end,
  // so pointers handed out earlier stay valid.
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  kept.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::string& bytes = kept.back();
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}
#else
FontBytes map_font_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  FontBytes bytes;
  // A mapping of length zero would fail, and a folder or device is no font file.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // Pages are read as glyphs need them; the mapping lasts the run.
    if (at != MAP_FAILED) bytes = {static_cast<const unsigned char*>(at), static_cast<std::size_t>(st.st_size)};
  }
  ::close(fd);
  // Closing the descriptor leaves the mapping in place. After a failure `bytes` is still empty,
  // which the caller takes as a font to skip.
  return bytes;
}
#endif

}  // namespace gui

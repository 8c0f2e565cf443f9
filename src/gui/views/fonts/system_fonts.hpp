#pragma once
// Fonts the system already has, for the scripts and symbols the embedded
// DejaVu fonts lack. Found once at start and only read: fontconfig where it
// is, the fonts folder on Windows.
#include <cstddef>
#include <string>
#include <vector>

namespace gui {

struct SystemFont {
  std::string path;
  int index = 0;        // the face within a collection (.ttc)
  float bitmap_size = 0;  // the pixel size of a font made only of bitmaps (colour emoji), or 0
};

// Best first, each file and face once, none of the embedded ones.
std::vector<SystemFont> find_system_fonts();

// A font file's bytes mapped read-only for the run (the atlas reads them
// as glyphs are first drawn); empty when the file cannot be read.
struct FontBytes {
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};
FontBytes map_font_file(const std::string& path);

}  // namespace gui

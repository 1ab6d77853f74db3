// Code page 437 bitmap fonts of 8 pixels across and 8, 14 or 16 down, read from
// the Linux console fonts Debian ships (console-setup-linux, PSF 1 and 2, gzip
// compressed, in /usr/share/consolefonts): each of the 256 codes takes the glyph
// its Unicode character has in the first font of the size that has one. Shared
// by every picture of the screen (PNG files) and any backend that draws pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct BitmapFont {
  int width = 8;
  int height = 0;
  // 256 glyphs in code page 437 order, `height` bytes each, one per pixel row,
  // bit 7 the leftmost pixel.
  std::vector<uint8_t> glyphs;
  // The codes no font file had, drawn as a box (block elements are built instead).
  int missing = 0;

  const uint8_t* glyph(uint8_t code) const { return glyphs.data() + size_t(code) * size_t(height); }
  bool pixel(uint8_t code, int x, int y) const { return glyph(code)[y] & (0x80 >> x); }
};

// A font file as read: its glyphs and, per glyph, the Unicode characters it shows.
struct PsfFont {
  int width = 0, height = 0;
  std::vector<uint8_t> bitmaps;  // glyph count x height x bytes per row
  int bytes_per_row = 1;
  std::vector<std::vector<char32_t>> characters;  // per glyph
};

// Reads a PSF 1 or PSF 2 font, gzip-compressed or not. False with a reason when
// the file cannot be read or is no such font.
bool read_psf(const std::string& path, PsfFont* font, std::string* error);
// The same from bytes in memory (fuzzing and tests).
bool parse_psf(const std::vector<uint8_t>& bytes, PsfFont* font, std::string* error);

// The code page 437 font of a cell height (8, 14 or 16; other heights take the
// nearest), loaded once. Its directory is /usr/share/consolefonts, or
// $CORVANE_FONT_DIR. Null when no font file of that size can be read.
const BitmapFont* cp437_font(int cell_height);

}  // namespace pc

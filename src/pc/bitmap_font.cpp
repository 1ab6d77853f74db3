// PSF fonts read and turned into code page 437 fonts. PSF 1: magic 36 04, a mode
// byte (1: 512 glyphs, 2: a Unicode table), the glyph height; rows of one byte;
// the table holds 16-bit characters per glyph ended by FFFF (FFFE starts a
// sequence, which is skipped). PSF 2: magic 72 B5 4A 86 and a heading of eight
// 32-bit fields; rows of whole bytes; the table is UTF-8 per glyph ended by FF.
#include "pc/bitmap_font.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "pc/codepage.h"

namespace pc {
namespace {

// Font lookup starts in cp437_font, which rounds the cell height and keeps one built font per
// size. On first use of a size, build_font reads its candidate files through read_psf, and
// parse_psf picks the PSF 1 or PSF 2 reader by the magic bytes. Both readers fill the same
// PsfFont, so glyphs are then matched to the 256 codes by Unicode character, whatever the file
// format. Codes without a match get a computed block element or a box.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

bool parse_psf1(const std::vector<uint8_t>& b, PsfFont* f, std::string* error) {
  if (b.size() < 4) return fail(error, "cut short");
  const int mode = b[2], height = b[3];
  const size_t count = (mode & 1) ? 512 : 256;
  if (height == 0) return fail(error, "glyph height 0");
  const size_t glyph_bytes = size_t(height);
  if (b.size() < 4 + count * glyph_bytes) return fail(error, "glyphs cut short");
  f->width = 8;
  f->height = height;
  f->bytes_per_row = 1;
  f->bitmaps.assign(b.begin() + 4, b.begin() + 4 + long(count * glyph_bytes));
  f->characters.assign(count, {});
  // Without a table the glyph number is itself the character; glyphs from 256 up then get none.
  if (!(mode & 2)) {
    for (size_t i = 0; i < count && i < 256; ++i) f->characters[i].push_back(char32_t(i));
    return true;
  }
  size_t at = 4 + count * glyph_bytes;
  // A table that ends early is no error: the glyphs it does not reach keep empty character lists.
  for (size_t glyph = 0; glyph < count && at + 1 < b.size(); ++glyph) {
    bool in_sequence = false;
    while (at + 1 < b.size()) {
      // Low byte first: 3A 26 gives U+263A.
      const uint16_t v = uint16_t(b[at] | b[at + 1] << 8);
      at += 2;
      if (v == 0xFFFF) break;
      if (v == 0xFFFE) in_sequence = true;
      else if (!in_sequence) f->characters[glyph].push_back(char32_t(v));
    }
  }
  return true;
}

bool parse_psf2(const std::vector<uint8_t>& b, PsfFont* f, std::string* error) {
  if (b.size() < 32) return fail(error, "cut short");
  const uint32_t header = le32(&b[8]), flags = le32(&b[12]), count = le32(&b[16]), glyph_bytes = le32(&b[20]);
  const uint32_t height = le32(&b[24]), width = le32(&b[28]);
  // These limits also protect the arithmetic below: a glyph has at most 8 x 64 = 512 bytes, so the
  // product cannot overflow, and never 0, so the division by glyph_bytes is defined.
  if (width == 0 || height == 0 || width > 64 || height > 64 || count == 0 || count > 65536)
    return fail(error, "implausible glyph size or count");
  // Rows are padded to whole bytes: a width of 9 takes 2.
  const uint32_t row_bytes = (width + 7) / 8;
  if (glyph_bytes != row_bytes * height) return fail(error, "glyph size does not match its rows");
  // The header is compared with the size first, because the unsigned subtraction would wrap if it
  // were larger.
  if (header < 32 || header > b.size() || (b.size() - header) / glyph_bytes < count) return fail(error, "glyphs cut short");
  f->width = int(width);
  f->height = int(height);
  f->bytes_per_row = int(row_bytes);
  f->bitmaps.assign(b.begin() + header, b.begin() + header + long(size_t(count) * glyph_bytes));
  f->characters.assign(count, {});
  if (!(flags & 1)) {
    for (size_t i = 0; i < count && i < 256; ++i) f->characters[i].push_back(char32_t(i));
    return true;
  }
  size_t at = header + size_t(count) * glyph_bytes;
  for (size_t glyph = 0; glyph < count && at < b.size(); ++glyph) {
    bool in_sequence = false;
    while (at < b.size()) {
      // FF and FE occur in no UTF-8 character, so they are tested before decoding.
      if (b[at] == 0xFF) {
        ++at;
        break;
      }
      if (b[at] == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      char32_t u;
      const int n = utf8_decode(reinterpret_cast<const char*>(&b[at]), b.size() - at, &u);
      // Malformed bytes advance by one and are recorded as U+FFFD, so the loop always moves on.
      at += size_t(n > 0 ? n : 1);
      if (!in_sequence) f->characters[glyph].push_back(u);
    }
  }
  return true;
}

// Block elements built where a font has none: shades and half and full blocks.
bool build_block(uint8_t code, int height, uint8_t* rows) {
  for (int y = 0; y < height; ++y) {
    uint8_t v;
    switch (code) {
      // Lights 4 of every 32 pixels; the next two shades light 4 and 6 of every 8.
      case 0xB0: v = (y % 4 == 0) ? 0x88 : (y % 4 == 2) ? 0x22 : 0x00; break;
      case 0xB1: v = (y % 2 == 0) ? 0xAA : 0x55; break;
      case 0xB2: v = (y % 2 == 0) ? 0xDD : 0x77; break;
      case 0xDB: v = 0xFF; break;
      // Splits at the same row as 0xDF, so the two halves fill the cell without overlap: at height
      // 14 this one takes rows 7 to 13.
      case 0xDC: v = y >= height / 2 ? 0xFF : 0x00; break;
      case 0xDD: v = 0xF0; break;
      case 0xDE: v = 0x0F; break;
      case 0xDF: v = y < height / 2 ? 0xFF : 0x00; break;
      // Reached on the first row, before anything is written, so the caller's rows are still
      // blank.
      default: return false;
    }
    rows[y] = v;
  }
  return true;
}

std::unique_ptr<BitmapFont> build_font(int height) {
  const char* dir = std::getenv("CORVANE_FONT_DIR");
  const std::string base = std::string(dir && *dir ? dir : "/usr/share/consolefonts") + "/";
  const std::string size = std::to_string(height);
  // Order is priority: an earlier font wins for every character it has, and later ones only fill
  // gaps.
  const std::string names[] = {"Uni2-VGA" + size, "FullGreek-VGA" + size, "Uni3-Terminus" + size,
                               "Lat2-VGA" + size, "Uni1-VGA" + size};
  std::vector<PsfFont> fonts;
  for (const std::string& name : names) {
    PsfFont f;
    // Width 8 means one byte per row, which the copy below relies on when it takes `height` bytes
    // as a whole glyph.
    if (read_psf(base + name + ".psf.gz", &f, nullptr) && f.width == 8 && f.height == height)
      fonts.push_back(std::move(f));
  }
  // One readable font is enough to go on.
  if (fonts.empty()) return nullptr;
  auto font = std::make_unique<BitmapFont>();
  font->height = height;
  font->glyphs.assign(256 * size_t(height), 0);
  std::vector<std::map<char32_t, size_t>> index(fonts.size());
  // emplace keeps the first entry, so a character listed for several glyphs of a font takes the
  // lowest-numbered one.
  for (size_t k = 0; k < fonts.size(); ++k)
    for (size_t g = 0; g < fonts[k].characters.size(); ++g)
      for (char32_t u : fonts[k].characters[g]) index[k].emplace(u, g);
  for (int code = 0; code < 256; ++code) {
    uint8_t* out = font->glyphs.data() + size_t(code) * size_t(height);
    const char32_t u = cp437_to_unicode(uint8_t(code));
    if (u == U' ' || u == 0x00A0) continue;  // blanks, 0x00 and 0xFF among them
    bool found = false;
    for (size_t k = 0; k < fonts.size() && !found; ++k) {
      auto it = index[k].find(u);
      if (it == index[k].end()) continue;
      // Glyph 5 of a 16-row font starts at byte 80.
      std::memcpy(out, fonts[k].bitmaps.data() + it->second * size_t(height), size_t(height));
      found = true;
    }
    if (found || build_block(uint8_t(code), height, out)) continue;
    // No glyph anywhere: a small box, so that the cell is seen to hold something.
    for (int y = 1; y < height - 1; ++y) out[y] = (y == 1 || y == height - 2) ? 0x7E : 0x42;
    ++font->missing;
  }
  return font;
}

}  // namespace

bool parse_psf(const std::vector<uint8_t>& bytes, PsfFont* font, std::string* error) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return parse_psf1(bytes, font, error);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A && bytes[3] == 0x86)
    return parse_psf2(bytes, font, error);
  return fail(error, "not a PSF font");
}

bool read_psf(const std::string& path, PsfFont* font, std::string* error) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are, too
  if (!file) return fail(error, "cannot be opened");
  std::vector<uint8_t> bytes;
  uint8_t buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    // Leaves n positive, so what was read so far is still parsed.
    if (bytes.size() > (16u << 20)) break;  // no console font is that large
  }
  gzclose(file);
  if (n < 0) return fail(error, "cannot be read");
  return parse_psf(bytes, font, error);
}

const BitmapFont* cp437_font(int cell_height) {
  // 15 and up take 16, 11 to 14 take 14, and anything lower takes 8.
  const int height = cell_height >= 15 ? 16 : cell_height >= 11 ? 14 : 8;
  static std::map<int, std::unique_ptr<BitmapFont>> fonts;
  auto it = fonts.find(height);
  // A null result is stored too, so a size that failed to load is not tried again. The map owns
  // the fonts and drops none, so returned pointers stay valid across later calls.
  if (it == fonts.end()) it = fonts.emplace(height, build_font(height)).first;
  return it->second.get();
}

}  // namespace pc

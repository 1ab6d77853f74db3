// Pictures of the screen. Text cells: the glyph's pixels in the foreground
// colour, the rest in the background (attribute bit 7 as blink, so the
// background takes bits 4-6, unless blinking is off and it makes the background
// bright; mode 7 reads the byte as the monochrome adapter).
// Graphics text cells cover their raster cell, as the PC's text output does, in
// the palette colours of their attribute (foreground low nibble, background high).
#include "pc/screen_picture.h"

#include "pc/bitmap_font.h"

namespace pc {
namespace {

constexpr uint32_t kStandardRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t rgb_of_entry(uint32_t entry) {
  auto c = [&](int shift) { return ((entry >> shift) & 0x3F) * 255 / 63; };
  return c(0) << 16 | c(8) << 8 | c(16);
}

void draw_cell(Picture* p, const BitmapFont* font, int x0, int y0, int cell_height, uint8_t ch, uint32_t fg,
               uint32_t bg) {
  for (int y = 0; y < cell_height; ++y) {
    if (y0 + y >= p->height) break;
    for (int x = 0; x < 8; ++x) {
      if (x0 + x >= p->width) break;
      const bool on = font && y < font->height && font->pixel(ch, x, y);
      p->pixels[size_t(y0 + y) * size_t(p->width) + size_t(x0 + x)] = on ? fg : bg;
    }
  }
}

// Foreground and background of a text attribute in mode 3 or 7; with blinking
// off, bit 7 gives the bright background.
void text_colours(uint8_t attr, int mode, bool blink, uint32_t* fg, uint32_t* bg) {
  if (mode == 7) {
    const int f = attr & 7, b = (attr >> 4) & 7;
    const uint32_t light = (attr & 8) ? 0xFFFFFF : 0xAAAAAA;
    if (f == 0 && b == 0) *fg = *bg = 0;
    else if (f == 0 && b == 7) *fg = 0, *bg = 0xAAAAAA;
    else *fg = light, *bg = 0;
    return;
  }
  *fg = kStandardRgb[attr & 15];
  *bg = kStandardRgb[(attr >> 4) & (blink ? 7 : 15)];
}

}  // namespace

uint32_t standard_rgb(int colour) { return kStandardRgb[colour & 15]; }

Picture picture_of_screen(const Screen& s) {
  Picture p;
  if (!s.cells || s.columns <= 0 || s.rows <= 0) return p;
  if (s.pixels) {
    p.width = s.pixel_width;
    p.height = s.pixel_height;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    uint32_t rgb[16];
    for (int i = 0; i < 16; ++i) rgb[i] = rgb_of_entry(s.palette ? s.palette[i] : 0);
    for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = rgb[s.pixels[i] & 15];
    const int cell_height = s.pixel_height / s.rows;
    const BitmapFont* font = cp437_font(cell_height);
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.columns; ++c) {
        const Cell cell = s.cells[r * s.columns + c];
        if (cell.ch == 0) continue;  // no text: the raster shows
        draw_cell(&p, font, c * 8, r * cell_height, cell_height, cell.ch, rgb[cell.attr & 15], rgb[cell.attr >> 4]);
      }
    return p;
  }
  constexpr int kCellHeight = 16;
  p.width = s.columns * 8;
  p.height = s.rows * kCellHeight;
  p.pixels.assign(size_t(p.width) * size_t(p.height), 0);
  const BitmapFont* font = cp437_font(kCellHeight);
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) {
      const Cell cell = s.cells[r * s.columns + c];
      uint32_t fg, bg;
      text_colours(cell.attr, s.mode, s.blink, &fg, &bg);
      draw_cell(&p, font, c * 8, r * kCellHeight, kCellHeight, cell.ch, fg, bg);
    }
  return p;
}

}  // namespace pc

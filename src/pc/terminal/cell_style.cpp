// PC attributes to terminal styles: the PC's colour order (blue first) mapped to
// the ANSI order (red first), bright colours as colours 8-15 or as bold, and the
// monochrome adapter's reading of the byte (underline, reverse, hidden), and
// the nearest standard colour of a palette entry.
#include "pc/terminal/cell_style.h"

#include <initializer_list>

namespace pc::terminal {
namespace {

// PC colour bits are blue 1, green 2, red 4; ANSI colour bits are red 1, green 2, blue 4.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

CellStyle monochrome_style(uint8_t attr, int colors) {
  const bool bright = attr & 0x08;
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  CellStyle s{-1, -1, false, false, false, false};
  if (fg == 0 && bg == 0) {  // 0x00, 0x08, 0x80, 0x88 show nothing
    s.hidden = true;
    if (colors > 0) s.foreground = s.background = 0;
    return s;
  }
  if (fg == 0 && bg == 7) {  // 0x70: black on light grey
    if (colors > 0) s.foreground = 0, s.background = 7;
    else s.reverse = true;
    return s;
  }
  // Everything else is light grey on black, underlined for foreground 1.
  s.underline = fg == 1;
  if (colors >= 16) {
    s.foreground = bright ? 15 : 7;
    s.background = 0;
  } else {
    s.bold = bright;
    if (colors > 0) s.foreground = 7, s.background = 0;
  }
  return s;
}

}  // namespace

int nearest_pc_colour(uint32_t palette_entry) {
  // The adapter's standard colours, 0x00BBGGRR with 6-bit components.
  static constexpr uint32_t kStandard[16] = {
      0x000000, 0x2A0000, 0x002A00, 0x2A2A00, 0x00002A, 0x2A002A, 0x00152A, 0x2A2A2A,
      0x151515, 0x3F1515, 0x153F15, 0x3F3F15, 0x15153F, 0x3F153F, 0x153F3F, 0x3F3F3F};
  auto component = [](uint32_t value, int shift) { return int((value >> shift) & 0x3F); };
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      long d = component(palette_entry, shift) - component(kStandard[i], shift);
      distance += d * d;
    }
    if (best_distance < 0 || distance < best_distance) best = i, best_distance = distance;
  }
  return best;
}

int curses_color_of(int pc_color) { return kAnsiOfPc[pc_color & 7] + ((pc_color & 8) ? 8 : 0); }

CellStyle style_of_attribute(uint8_t attr, int mode, int colors) {
  if (mode == 7) return monochrome_style(attr, colors);
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x0F;
  CellStyle s{-1, -1, false, false, false, false};
  if (colors >= 16) {
    s.foreground = curses_color_of(fg);
    s.background = curses_color_of(bg);
  } else if (colors >= 8) {
    s.foreground = curses_color_of(fg & 7);
    s.background = curses_color_of(bg & 7);
    s.bold = fg & 8;
  } else {
    // No colours: a non-black background reads as reverse video, bright as bold.
    s.reverse = (bg & 7) != 0;
    s.bold = fg & 8;
  }
  return s;
}

}  // namespace pc::terminal

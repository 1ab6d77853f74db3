// How a PC text attribute byte looks on a terminal: the curses colour numbers of
// foreground and background and the bold, underline and reverse flags, chosen by
// the colours the terminal offers (none, 8, 16 or more) and by the video mode
// (mode 7 reads the byte as the monochrome adapter does), and the nearest of
// those colours to a palette entry.
#pragma once

#include <cstdint>

#include "pc/backend.h"

namespace pc::terminal {

struct CellStyle {
  int foreground;  // curses colour number, -1 on a terminal without colours
  int background;
  bool bold;
  bool underline;
  bool reverse;
  bool hidden;  // the cell shows as a blank whatever its character

  bool operator==(const CellStyle&) const = default;
};

// The curses colour number (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white; 8..15 bright) of a PC colour 0..15 (1 blue, 4 red, 6 brown...).
int curses_color_of(int pc_color);

// `colors` is the terminal's colour count (0 when it has none). Bit 7 of the
// attribute gives a bright background where the terminal has 16 colours.
CellStyle style_of_attribute(uint8_t attr, int mode, int colors);

// The PC colour 0..15 (of the adapter's standard sixteen, which the terminal's
// colours stand for) nearest to a palette entry 0x00BBGGRR with 6-bit components.
int nearest_pc_colour(uint32_t palette_entry);

}  // namespace pc::terminal

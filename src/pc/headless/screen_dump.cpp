// Screen dumps of headless runs: a heading line, then each text row in UTF-8
// with its trailing blanks cut. The cursor is given 1-based, row then column.
// A graphics screen shows its text layer, and elsewhere its raster as half blocks.
#include <cstdio>
#include <string>

#include "pc/backend.h"
#include "pc/codepage.h"

namespace pc {

const char* format_screen_dump(const Screen& screen) {
  static std::string text;
  text.clear();
  char heading[128];
  std::snprintf(heading, sizeof heading, "=== screen mode=%d rows=%d columns=%d page=%d cursor=%d,%d\n",
                screen.mode, screen.rows, screen.columns, screen.page, screen.cursor_row + 1,
                screen.cursor_column + 1);
  text += heading;
  for (int r = 0; r < screen.rows; ++r) {
    std::string line;
    size_t kept = 0;  // length of the line up to its last non-blank cell
    for (int c = 0; c < screen.columns; ++c) {
      uint8_t ch = screen.cells[r * screen.columns + c].ch;
      if (screen.pixels && ch == 0) {
        HalfBlocks halves = half_blocks_of(screen, r, c);
        ch = halves.upper && halves.lower ? 0xDB : halves.upper ? 0xDF : halves.lower ? 0xDC : ' ';
      }
      char bytes[4];
      int n = utf8_encode(cp437_to_unicode(ch), bytes);
      line.append(bytes, n);
      if (ch != ' ' && ch != 0 && ch != 0xFF) kept = line.size();
    }
    line.resize(kept);
    text += line;
    text += '\n';
  }
  return text.c_str();
}

}  // namespace pc

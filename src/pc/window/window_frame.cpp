// The window's picture of the screen and its scaling. A text cell is 8 pixels
// wide; its height is the picture's height over the rows. The cursor takes the
// foreground colour of the cell it is on.
#include "pc/window/window_frame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "pc/screen_picture.h"

namespace pc::window {
namespace {

constexpr double kCursorHalfPeriod = 4 / kTicksPerSecond;
constexpr double kCharacterHalfPeriod = 8 / kTicksPerSecond;

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The foreground colour of a text attribute as the picture draws it.
uint32_t foreground_of(uint8_t attr, int mode) {
  if (mode == 7) return (attr & 7) == 0 ? 0 : ((attr & 8) ? 0xFFFFFF : 0xAAAAAA);
  return standard_rgb(attr & 15);
}

}  // namespace

BlinkPhase blink_phase_at(double seconds) {
  if (seconds < 0) seconds = 0;
  return {std::fmod(seconds, 2 * kCharacterHalfPeriod) < kCharacterHalfPeriod,
          std::fmod(seconds, 2 * kCursorHalfPeriod) < kCursorHalfPeriod};
}

double next_blink_change(double seconds) {
  if (seconds < 0) seconds = 0;
  // The character period is a whole number of cursor half periods.
  const double into = std::fmod(seconds, kCursorHalfPeriod);
  return kCursorHalfPeriod - into;
}

bool cursor_lines(int start_line, int end_line, int cell_height, int* top, int* bottom) {
  start_line &= 0x1F;
  end_line &= 0x1F;
  if (start_line > end_line || cell_height <= 0) return false;
  if (end_line <= 7 && cell_height > 8) {
    // A shape for 8-line cells (6-7 is the underline): stretched to the cell.
    start_line = start_line * cell_height / 8;
    end_line = (end_line + 1) * cell_height / 8 - 1;
  }
  if (start_line >= cell_height) return false;
  *top = start_line;
  *bottom = end_line >= cell_height ? cell_height - 1 : end_line;
  return true;
}

bool screen_blinks(const Screen& s) {
  if (s.cursor_visible) return true;
  if (s.pixels || !s.blink || !s.cells) return false;
  for (int i = 0; i < s.columns * s.rows; ++i)
    if (s.cells[i].attr & 0x80) return true;
  return false;
}

Picture frame_of_screen(const Screen& s, BlinkPhase phase) {
  if (s.pixels || !s.cells || !s.blink || phase.characters_lit) {
    Picture picture = picture_of_screen(s);
    if (s.cursor_visible && phase.cursor_lit && !s.pixels && s.rows > 0 && picture.height > 0 &&
        s.cursor_row >= 0 && s.cursor_row < s.rows && s.cursor_column >= 0 && s.cursor_column < s.columns) {
      const int cell_height = picture.height / s.rows;
      int top, bottom;
      if (cursor_lines(s.cursor_start, s.cursor_end, cell_height, &top, &bottom)) {
        const uint32_t colour = foreground_of(s.cells[s.cursor_row * s.columns + s.cursor_column].attr, s.mode);
        const int x0 = s.cursor_column * 8, y0 = s.cursor_row * cell_height;
        for (int y = y0 + top; y <= y0 + bottom && y < picture.height; ++y)
          for (int x = x0; x < x0 + 8 && x < picture.width; ++x)
            picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] = colour;
      }
    }
    return picture;
  }
  // The dark phase: blinking characters show their background only.
  std::vector<Cell> cells(s.cells, s.cells + s.columns * s.rows);
  for (Cell& c : cells)
    if (c.attr & 0x80) c.ch = ' ';
  Screen dark = s;
  dark.cells = cells.data();
  return frame_of_screen(dark, {true, phase.cursor_lit});
}

Placement place_picture(int picture_width, int picture_height, int drawable_width, int drawable_height) {
  if (picture_width <= 0 || picture_height <= 0) return {1, 0, 0};
  int factor = drawable_width / picture_width;
  const int by_height = drawable_height / picture_height;
  if (by_height < factor) factor = by_height;
  if (factor < 1) factor = 1;
  return {factor, (drawable_width - picture_width * factor) / 2, (drawable_height - picture_height * factor) / 2};
}

void blit_scaled(const Picture& picture, int first_row, int end_row, const Placement& at, uint32_t* target,
                 int pitch, int target_width, int target_height) {
  first_row = clamp(first_row, 0, picture.height);
  end_row = clamp(end_row, first_row, picture.height);
  const int f = at.factor;
  const int w = picture.width;
  const bool inside = at.x >= 0 && at.x + w * f <= target_width;
  uint8_t* base = reinterpret_cast<uint8_t*>(target);
  for (int row = first_row; row < end_row; ++row) {
    const int y0 = at.y + row * f;
    const int y_first = y0 < 0 ? 0 : y0;
    const int y_end = y0 + f > target_height ? target_height : y0 + f;
    if (y_first >= y_end) continue;
    const uint32_t* source = picture.pixels.data() + size_t(row) * size_t(w);
    uint32_t* line = reinterpret_cast<uint32_t*>(base + size_t(y_first) * size_t(pitch));
    if (inside) {
      uint32_t* out = line + at.x;
      if (f == 1) {
        std::copy(source, source + w, out);
      } else if (f == 2) {
        for (int x = 0; x < w; ++x, out += 2) out[0] = out[1] = source[x];
      } else {
        for (int x = 0; x < w; ++x)
          for (int i = 0; i < f; ++i) *out++ = source[x];
      }
    } else {
      // Cut at the target's edges: each pixel written only where it lands inside.
      for (int x = 0; x < w; ++x)
        for (int i = 0; i < f; ++i) {
          const int tx = at.x + x * f + i;
          if (tx >= 0 && tx < target_width) line[tx] = source[x];
        }
    }
    // The other lines of the row are copies of the first.
    const int from = at.x < 0 ? 0 : at.x;
    const int to = at.x + w * f > target_width ? target_width : at.x + w * f;
    for (int y = y_first + 1; y < y_end; ++y) {
      uint32_t* copy = reinterpret_cast<uint32_t*>(base + size_t(y) * size_t(pitch));
      std::copy(line + from, line + to, copy + from);
    }
  }
}

}  // namespace pc::window

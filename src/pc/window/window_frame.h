// What the window shows of the PC screen: the screen's picture (pc/screen_picture.h)
// with the blinking characters hidden in the blink's dark phase and the hardware
// cursor drawn in its shape in its lit phase; and the whole-factor scaling of a
// picture onto the window's drawable pixels, centred, nearest-neighbour.
#pragma once

#include <cstdint>

#include "pc/backend.h"
#include "pc/png_file.h"

namespace pc::window {

// Lit phases of the blinking: the cursor changes every 4 ticks and blinking
// characters every 8, as the PC's adapter does at about 70 frames a second.
struct BlinkPhase {
  bool characters_lit;
  bool cursor_lit;
};
BlinkPhase blink_phase_at(double seconds);
// Seconds from `seconds` to the next change of either phase.
double next_blink_change(double seconds);

// The scan lines the cursor covers in a cell of `cell_height`: the shape's
// lines as the BIOS holds them, those of an 8-line cell stretched to the cell.
// False when the shape shows nothing (start after end).
bool cursor_lines(int start_line, int end_line, int cell_height, int* top, int* bottom);

// True when the screen shows something that blinks (a visible cursor, or a
// character with bit 7 while bit 7 blinks).
bool screen_blinks(const Screen& screen);

Picture frame_of_screen(const Screen& screen, BlinkPhase phase);

// Where a picture goes in a drawable area: the factor and the top-left pixel.
struct Placement {
  int factor;
  int x, y;
};
// The largest whole factor (at least 1) at which the picture fits, centred.
Placement place_picture(int picture_width, int picture_height, int drawable_width, int drawable_height);

// Writes rows [first_row, end_row) of the picture, scaled, into a 32-bit target
// of `pitch` bytes per row and the given size in pixels, clipped to it. Pixels
// are 0xRRGGBB, the target's layout when it is XRGB or ARGB 8888.
void blit_scaled(const Picture& picture, int first_row, int end_row, const Placement& at,
                 uint32_t* target, int pitch, int target_width, int target_height);

}  // namespace pc::window

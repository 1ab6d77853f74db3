// The PC's mouse driver (software interrupt 0x33) as the workbench calls it:
// probe, reset, show and hide with the visibility counter, read, set position
// and limits. Positions are pixels of the screen in the current mode (a text
// mode counts 8 x 8 pixels per cell). The backends that have a pointer feed it
// with where the pointer is and which buttons are down.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4;  // button bits

// ---- The driver's functions ---------------------------------------------------

// True when a mouse driver is installed: the backend has a pointer (the window).
bool mouse_installed();
// Function 0: pointer hidden (visibility counter -1), at the middle of the
// screen, limits the whole screen, no press kept. Returns the number of buttons,
// or -1 when no driver answers.
int mouse_reset();
// Function 1: the counter rises by 1 while below 0; at 0 the pointer shows.
void mouse_show();
// Function 2: the counter falls by 1; the pointer is hidden below 0.
void mouse_hide();
// Function 3: the position and the buttons down. A press that was released
// before this read is still reported, once: no click is lost between reads.
void mouse_read(int* x, int* y, int* buttons);
// Function 4: moves the pointer there (kept inside the limits).
void mouse_set_position(int x, int y);
// Functions 7 and 8: the range of x, then of y; the pointer stays inside.
void mouse_set_x_limits(int smallest, int largest);
void mouse_set_y_limits(int smallest, int largest);

// Waits until the pointer moves, a button changes or a key is typed, for one
// clock tick at most; a backend without a mouse lets one tick pass. The mouse
// loops of the plots call it between reads instead of spinning.
void mouse_wait();

// ---- For the backends -----------------------------------------------------------

// The pointer is at pixel (x, y) of the screen with `buttons` down. The driver
// keeps the position inside its limits and remembers every press.
void mouse_input(int x, int y, int buttons);

struct MouseState {
  int x, y;
  int buttons;
  bool visible;            // the counter is 0
  uint32_t moves;          // counts the driver's own moves (set position, limits)
};
MouseState mouse_state();

// The screen's size in pixels changed (a mode was set): the driver's range too.
void mouse_screen_size(int width, int height);

// Back to the power-on state (tests, pc::reset).
void mouse_power_on();

}  // namespace pc

// The mouse driver's state: the pointer position inside its limits, the buttons
// down and the presses not yet read, and the visibility counter. The backend
// is told when the pointer must show, hide or move.
#include "pc/mouse.h"

#include "pc/backend.h"

namespace pc {
namespace {

struct Driver {
  int width = 640, height = 200;      // the screen in the driver's pixels
  int x = 320, y = 100;
  int buttons = 0;                    // down now
  int pressed_unread = 0;             // went down since the last read
  int counter = -1;                   // visibility: shown at 0
  int x_min = 0, x_max = 639, y_min = 0, y_max = 199;
  uint32_t moves = 0;
};

Driver driver;

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void tell_backend() {
  if (Backend* b = current_backend()) b->mouse_changed(mouse_state());
}

// The driver moved the pointer itself: the backend moves the host's pointer.
void moved_by_driver() {
  ++driver.moves;
  tell_backend();
}

void keep_inside() {
  const int x = clamp(driver.x, driver.x_min, driver.x_max);
  const int y = clamp(driver.y, driver.y_min, driver.y_max);
  if (x == driver.x && y == driver.y) return;
  driver.x = x;
  driver.y = y;
  moved_by_driver();
}

void set_range(int* lo, int* hi, int smallest, int largest) {
  if (smallest > largest) {
    const int t = smallest;
    smallest = largest;
    largest = t;
  }
  *lo = smallest;
  *hi = largest;
}

}  // namespace

bool mouse_installed() {
  const Backend* b = current_backend();
  return b != nullptr && b->has_mouse();
}

int mouse_reset() {
  if (!mouse_installed()) return -1;
  const int width = driver.width, height = driver.height;
  const uint32_t moves = driver.moves;
  driver = Driver{};
  driver.width = width;
  driver.height = height;
  driver.moves = moves;
  driver.x_max = width - 1;
  driver.y_max = height - 1;
  driver.x = width / 2;
  driver.y = height / 2;
  moved_by_driver();
  return 3;
}

void mouse_show() {
  if (driver.counter >= 0) return;
  ++driver.counter;
  if (driver.counter == 0) tell_backend();
}

void mouse_hide() {
  --driver.counter;
  if (driver.counter == -1) tell_backend();
}

void mouse_read(int* x, int* y, int* buttons) {
  // The backend gets the chance to hand over what the pointer did meanwhile.
  if (Backend* b = current_backend()) b->pump_events();
  if (x) *x = driver.x;
  if (y) *y = driver.y;
  if (buttons) *buttons = driver.buttons | driver.pressed_unread;
  driver.pressed_unread = 0;
}

void mouse_set_position(int x, int y) {
  driver.x = clamp(x, driver.x_min, driver.x_max);
  driver.y = clamp(y, driver.y_min, driver.y_max);
  moved_by_driver();
}

void mouse_set_x_limits(int smallest, int largest) {
  set_range(&driver.x_min, &driver.x_max, smallest, largest);
  keep_inside();
}

void mouse_set_y_limits(int smallest, int largest) {
  set_range(&driver.y_min, &driver.y_max, smallest, largest);
  keep_inside();
}

void mouse_wait() {
  present();  // what the program drew since the last read is seen while it waits
  if (Backend* b = current_backend()) b->wait_for_event();
}

void mouse_input(int x, int y, int buttons) {
  const int x_in = clamp(x, driver.x_min, driver.x_max);
  const int y_in = clamp(y, driver.y_min, driver.y_max);
  driver.pressed_unread |= buttons & ~driver.buttons;
  driver.buttons = buttons;
  driver.x = x_in;
  driver.y = y_in;
  // A pointer that left the limits is put back, as the PC's pointer never leaves.
  if (x_in != x || y_in != y) moved_by_driver();
}

MouseState mouse_state() {
  return {driver.x, driver.y, driver.buttons, driver.counter >= 0, driver.moves};
}

void mouse_screen_size(int width, int height) {
  if (width <= 0 || height <= 0 || (width == driver.width && height == driver.height)) return;
  driver.width = width;
  driver.height = height;
  driver.x_min = driver.y_min = 0;
  driver.x_max = width - 1;
  driver.y_max = height - 1;
  driver.x = width / 2;
  driver.y = height / 2;
  moved_by_driver();
}

void mouse_power_on() { driver = Driver{}; }

}  // namespace pc

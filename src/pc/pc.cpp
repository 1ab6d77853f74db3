// The virtual PC's own state: text pages, video mode, cursors, and the choice
// of backend. Pages are kTextPages x kTextRows x kTextColumns cells; page n,
// row r, column c is pages[n][r * kTextColumns + c].
#include "pc/pc.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "pc/backend.h"
#include "pc/graphics.h"
#include "pc/serial.h"
#include "pc/png_file.h"
#include "pc/screen_picture.h"
#include "pc/text_overlay.h"

namespace pc {
namespace {

struct Hardware {
  Cell pages[kTextPages][kTextRows * kTextColumns];
  bool blink = true;
  int mode = 3;
  bool display_ready = false;
  int active_page = 0;
  int cursor_row[kTextPages] = {};
  int cursor_column[kTextPages] = {};
  int cursor_start = 6;
  int cursor_end = 7;
};

// The mouse driver's state: the position, buttons, limits and the visibility
// counter of the pointer (shown at 0).
struct Mouse {
  bool reset = false;
  int x = 0, y = 0, buttons = 0;
  int x_min = 0, x_max = 639, y_min = 0, y_max = 199;
  int visibility = -1;
  int latched = 0;  // buttons pressed since the last read: a quick click is not lost
};

Hardware hw;
Mouse mouse;
Backend* backend = nullptr;
KeyTap key_tap = nullptr;
const uint16_t* closing_keys = nullptr;
int beeps = 0;

bool is_graphics_mode(int mode) { return mode == 6 || mode == 16 || mode == 18; }

Screen current_screen() {
  Screen s;
  s.cells = hw.pages[hw.active_page];
  s.columns = kTextColumns;
  s.rows = kTextRows;
  s.mode = hw.mode;
  s.page = hw.active_page;
  s.cursor_row = hw.cursor_row[hw.active_page];
  s.cursor_column = hw.cursor_column[hw.active_page];
  s.cursor_start = hw.cursor_start;
  s.cursor_end = hw.cursor_end;
  // A start line with bit 5 set hides the cursor, as on the PC.
  s.cursor_visible = !is_graphics_mode(hw.mode) && !(hw.cursor_start & 0x20);
  s.display_ready = hw.display_ready;
  s.pixels = nullptr;
  s.pixel_width = s.pixel_height = 0;
  s.text_layer = nullptr;
  s.palette = nullptr;
  s.marker_visible = false;
  s.marker_x = s.marker_y = 0;
  s.marker_is_pointer = false;
  s.blink = hw.blink;
  s.anchors = nullptr;
  s.anchor_count = 0;
  s.page_cells = nullptr;
  // A graphics screen is its raster with the text layer over it, and over that
  // what was written on the active text page (an error box, say).
  if (is_graphics_mode(hw.mode) && g_in_graphics_mode()) {
    fill_graphics_screen(&s);
    overlay_text_page(&s, hw.pages[hw.active_page], hw.blink, g_config().colours);
  }
  return s;
}

}  // namespace

void fill_graphics_screen(Screen* s) {
  const GraphicsConfig config = g_config();
  s->pixels = g_pixels();
  s->pixel_width = config.width;
  s->pixel_height = config.height;
  s->text_layer = g_text_layer();
  s->palette = g_palette_entries();
  s->cells = s->text_layer;
  s->columns = config.text_columns;
  s->rows = config.text_rows;
  s->marker_visible = g_marker(&s->marker_x, &s->marker_y, &s->marker_is_pointer);
  s->anchors = g_text_anchors(&s->anchor_count);
  s->page_cells = nullptr;
}

namespace {

// The screen's size in mouse pixels.
void mouse_screen(int* width, int* height) {
  if (is_graphics_mode(hw.mode) && g_in_graphics_mode()) {
    const GraphicsConfig c = g_config();
    *width = c.width;
    *height = c.height;
  } else {
    *width = kTextColumns * 8;
    *height = kTextRows * 8;
  }
}

void mouse_clamp() {
  mouse.x = mouse.x < mouse.x_min ? mouse.x_min : mouse.x > mouse.x_max ? mouse.x_max : mouse.x;
  mouse.y = mouse.y < mouse.y_min ? mouse.y_min : mouse.y > mouse.y_max ? mouse.y_max : mouse.y;
}

// The pointer is the marker of the graphics screen while it shows.
void mouse_show_pointer() {
  if (mouse.visibility == 0) g_set_marker(mouse.x, mouse.y, true);
  else g_hide_marker();
  if (backend) backend->show_pointer(mouse.visibility == 0);
}

// Keeps the position inside the limits; a pointer the driver moved is moved on
// the display too (`moved`: the driver moved it anyway).
void mouse_keep_inside(bool moved) {
  const int x = mouse.x, y = mouse.y;
  mouse_clamp();
  if ((moved || x != mouse.x || y != mouse.y) && backend) backend->move_pointer(mouse.x, mouse.y);
}

void clear_page(int page, uint8_t attr) {
  for (Cell& c : hw.pages[page]) c = Cell{' ', attr};
}

bool valid_page(int page) { return page >= 0 && page < kTextPages; }

}  // namespace

void start() {
  const char* choice = std::getenv("CORVANE_DISPLAY");
  if (choice && !*choice) choice = nullptr;  // set but empty: the default choice
  if (choice && std::strcmp(choice, "terminal") != 0 && std::strcmp(choice, "window") != 0 &&
      std::strcmp(choice, "headless") != 0) {
    std::fprintf(stderr, "corvane: CORVANE_DISPLAY=%s is not known; it takes terminal, window or headless.\n",
                 choice);
    std::exit(1);
  }
  reset();
  // A write past the file-size limit fails with EFBIG, and the save that made
  // it reports its error, instead of the signal ending the program.
  signal(SIGXFSZ, SIG_IGN);
  delete backend;
  backend = nullptr;
  if (choice && std::strcmp(choice, "terminal") == 0) {
    backend = make_terminal_backend();
  } else if (choice && std::strcmp(choice, "window") == 0) {
    backend = make_window_backend(false);
    if (!backend) {
      std::fprintf(stderr, "corvane: no window can be opened; run with CORVANE_DISPLAY=headless or terminal.\n");
      std::exit(1);
    }
  } else if (choice && std::strcmp(choice, "headless") == 0) {
    backend = make_headless_backend(nullptr, nullptr, nullptr);
  } else if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    backend = make_terminal_backend();
  } else {
    // Not on a terminal: a window when no key script is named and a display opens.
    if (!std::getenv("CORVANE_KEYS")) backend = make_window_backend(true);
    if (!backend) backend = make_headless_backend(nullptr, nullptr, nullptr);
  }
}

bool start_window() {
  reset();
  delete backend;
  backend = make_window_backend(true);
  return backend != nullptr;
}

void start_headless(const char* key_script, DumpSink sink, void* context) {
  reset();
  delete backend;
  backend = make_headless_backend(key_script ? key_script : "", sink, context);
}

void reset() {
  hw = Hardware{};
  graphics_surface_release();
  for (int p = 0; p < kTextPages; ++p) clear_page(p, 7);
  key_tap = nullptr;
  closing_keys = nullptr;
  beeps = 0;
  choose_serial_device("");
  set_serial_device_directory(nullptr);
  mouse = Mouse{};
}

bool is_headless() { return backend == nullptr || backend->is_headless(); }

void exit_program(int status) { exit_program(status, nullptr); }

void exit_program(int status, const char* note) {
  std::fflush(stdout);
  if (backend) backend->stop(status, current_screen());
  std::fflush(stdout);
  if (note) {
    std::fputs(note, stderr);
    std::fflush(stderr);
  }
  std::exit(status);
}

// ---- Video ----------------------------------------------------------------

void set_video_mode(int mode) {
  hw.mode = mode;
  hw.display_ready = true;
  hw.active_page = 0;
  for (int p = 0; p < kTextPages; ++p) {
    // Over a graph the pages start see-through: only what is written on them shows.
    if (is_graphics_mode(mode)) std::fill(std::begin(hw.pages[p]), std::end(hw.pages[p]), kSeeThroughCell);
    else clear_page(p, 7);
    hw.cursor_row[p] = hw.cursor_column[p] = 0;
  }
  // The graphics surface exists only in the graphics modes.
  if (is_graphics_mode(mode)) graphics_surface_setup(mode, -1);
  else graphics_surface_release();
  // A mode switch hides the pointer and limits the mouse to the new screen.
  if (mouse.reset) {
    int width, height;
    mouse_screen(&width, &height);
    mouse.visibility = -1;
    mouse.x_min = mouse.y_min = 0;
    mouse.x_max = width - 1;
    mouse.y_max = height - 1;
    mouse_clamp();
  }
  if (mode == 7) {
    hw.cursor_start = 11;
    hw.cursor_end = 12;
  } else {
    hw.cursor_start = 6;
    hw.cursor_end = 7;
  }
}

int video_mode() { return hw.mode; }
bool display_ready() { return hw.display_ready; }
int text_columns() { return kTextColumns; }
int text_rows() { return kTextRows; }
int page_count() { return hw.mode == 7 ? 1 : kTextPages; }
int active_page() { return hw.active_page; }

void set_active_page(int page) {
  if (valid_page(page)) hw.active_page = page;
}

Cell* text_page(int page) { return hw.pages[valid_page(page) ? page : 0]; }

void get_cursor(int page, int* row, int* column) {
  if (!valid_page(page)) page = 0;
  if (row) *row = hw.cursor_row[page];
  if (column) *column = hw.cursor_column[page];
}

void set_cursor(int page, int row, int column) {
  if (!valid_page(page)) return;
  if (row < 0) row = 0;
  if (row >= kTextRows) row = kTextRows - 1;
  if (column < 0) column = 0;
  if (column >= kTextColumns) column = kTextColumns - 1;
  hw.cursor_row[page] = row;
  hw.cursor_column[page] = column;
}

void get_cursor_shape(int* start_line, int* end_line) {
  if (start_line) *start_line = hw.cursor_start;
  if (end_line) *end_line = hw.cursor_end;
}

void set_cursor_shape(int start_line, int end_line) {
  hw.cursor_start = start_line;
  hw.cursor_end = end_line;
}

void set_blink(bool on) { hw.blink = on; }
bool blink() { return hw.blink; }

void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attr) {
  if (top < 0) top = 0;
  if (left < 0) left = 0;
  if (bottom >= kTextRows) bottom = kTextRows - 1;
  if (right >= kTextColumns) right = kTextColumns - 1;
  if (top > bottom || left > right) return;
  Cell* page = hw.pages[hw.active_page];
  int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;  // 0 blanks the whole rectangle
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      int from = r + lines;
      page[r * kTextColumns + c] =
          from <= bottom ? page[from * kTextColumns + c] : Cell{' ', attr};
    }
  }
}

void console_write(const char* text) {
  if (!text) return;
  if (!hw.display_ready) {
    std::fputs(text, stdout);
    return;
  }
  const int page = hw.active_page;
  // The cursor is kept in locals while writing: the cell bytes written could
  // otherwise alias it, which costs a reload per character.
  int row = hw.cursor_row[page];
  int column = hw.cursor_column[page];
  Cell* cells = hw.pages[page];
  const bool graphics = is_graphics_mode(hw.mode);
  auto line_feed = [&] {
    if (row < kTextRows - 1) {
      ++row;
    } else {
      // The new bottom row keeps the attribute of the cell at the cursor.
      uint8_t attr = cells[row * kTextColumns + column].attr;
      scroll_up(0, 0, kTextRows - 1, kTextColumns - 1, 1, attr);
    }
  };
  for (const char* p = text; *p; ++p) {
    unsigned char ch = static_cast<unsigned char>(*p);
    switch (ch) {
      case '\n':  // standard output in text mode writes CR LF
        column = 0;
        line_feed();
        break;
      case '\r':
        column = 0;
        break;
      case '\b':
        if (column > 0) --column;
        break;
      case '\a':
        beep();
        break;
      default:
        if (graphics) break;
        cells[row * kTextColumns + column].ch = ch;
        if (++column >= kTextColumns) {
          column = 0;
          line_feed();
        }
    }
  }
  hw.cursor_row[page] = row;
  hw.cursor_column[page] = column;
  if (backend) backend->console_text(text);
}

bool save_screen_picture(const char* path) {
  if (!path || !hw.display_ready) return false;
  return write_png(path, picture_of_screen(current_screen()));
}

int display_text_rows() { return backend ? backend->display_rows() : 0; }

void present() {
  if (backend) backend->present(current_screen());
}

// ---- Keyboard -------------------------------------------------------------

bool poll_key(uint16_t* key) {
  if (!backend) return false;
  uint16_t k;
  backend->observe(current_screen());
  if (!backend->poll_key(&k)) return false;
  if (key_tap) key_tap(k);
  *key = k;
  return true;
}

bool poll_key_untapped(uint16_t* key) {
  if (!backend) return false;
  backend->observe(current_screen());
  return backend->poll_key(key);
}

void tap_key(uint16_t key) {
  if (key_tap) key_tap(key);
}

void wait_for_input(bool more_may_come) {
  if (backend) backend->wait_for_input(more_may_come, current_screen());
}

void discard_typeahead() {
  if (backend) backend->discard_typeahead();
}

void set_key_tap(KeyTap tap) { key_tap = tap; }

void set_close_keys(const uint16_t* keys) { closing_keys = keys; }
const uint16_t* close_keys() { return closing_keys; }

// ---- Mouse ----------------------------------------------------------------

bool mouse_present() { return backend && backend->has_mouse(); }

int mouse_reset() {
  if (!mouse_present()) return -1;
  mouse = Mouse{};
  mouse.reset = true;
  int width, height;
  mouse_screen(&width, &height);
  mouse.x_max = width - 1;
  mouse.y_max = height - 1;
  mouse.x = width / 2;
  mouse.y = height / 2;
  g_hide_marker();
  backend->set_mouse_reporting(true);
  return 2;
}

void mouse_show() {
  if (mouse.visibility < 0) ++mouse.visibility;
  mouse_show_pointer();
}

void mouse_hide() {
  --mouse.visibility;
  mouse_show_pointer();
}

void mouse_read(int* x, int* y, int* buttons) {
  if (x) *x = mouse.x;
  if (y) *y = mouse.y;
  if (buttons) *buttons = mouse.buttons | mouse.latched;
  mouse.latched = 0;
}

void mouse_set_position(int x, int y) {
  mouse.x = x;
  mouse.y = y;
  mouse_keep_inside(true);
  mouse_show_pointer();
}

void mouse_set_limits(int x_min, int x_max, int y_min, int y_max) {
  if (x_min >= 0 && x_max >= 0) {
    mouse.x_min = x_min < x_max ? x_min : x_max;
    mouse.x_max = x_min < x_max ? x_max : x_min;
  }
  if (y_min >= 0 && y_max >= 0) {
    mouse.y_min = y_min < y_max ? y_min : y_max;
    mouse.y_max = y_min < y_max ? y_max : y_min;
  }
  mouse_keep_inside(false);
  mouse_show_pointer();
}

void mouse_event(int x, int y, int buttons) {
  if (!mouse.reset) return;  // no driver installed: nobody listens
  mouse.x = x;
  mouse.y = y;
  mouse.buttons = buttons & 7;
  mouse.latched |= mouse.buttons;
  mouse_keep_inside(false);  // the PC's pointer never leaves its limits
  mouse_show_pointer();
}

// ---- Clock, date, speaker -----------------------------------------------------

uint32_t ticks() { return backend ? backend->ticks() : 0; }

// Every wait on the clock, the line (pc/serial_port.cpp) or a child shows what
// was drawn first: nobody looks at a screen that is behind while it waits.
void sleep_ticks(uint32_t count) {
  present();
  if (backend) backend->sleep_ticks(count);
}

DateTime now() { return backend ? backend->now() : DateTime{2026, 1, 1, 0, 0, 0}; }

void tone(int frequency_hz, int duration_ticks) {
  ++beeps;
  if (duration_ticks > 0) present();
  if (backend) backend->tone(frequency_hz, duration_ticks);
}

void beep() { tone(0, 0); }

int beep_count() { return beeps; }

// ---- Child programs -----------------------------------------------------------

namespace {

int run_child(const char* path, const char* const* argv, bool keep_output) {
  if (!path || !argv) {
    errno = EINVAL;
    return -1;
  }
  present();
  return backend ? backend->run_child(path, argv, keep_output) : spawn_and_wait(path, argv, false);
}

}  // namespace

int run_program(const char* path, const char* const* argv) { return run_child(path, argv, false); }

int run_shell(const char* command) {
  const char* argv[] = {"sh", "-c", command ? command : "", nullptr};
  return run_child("/bin/sh", argv, true);
}

void end_command_output() {
  if (backend) backend->end_child_output();
}

}  // namespace pc

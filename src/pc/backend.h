// The contract between the virtual PC and a backend (headless, terminal, window).
// The virtual PC owns the video state; a backend only shows it, supplies keys,
// keeps time and makes sounds. No host type appears here.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

// What a backend is shown: the visible page and the hardware cursor. In a
// graphics mode `cells` is the text layer (ch 0: no text, the raster shows; the
// attribute holds palette indices, the foreground in its low nibble and the
// background in its high one) with the active text page's writing over it, and
// `pixels` the raster of palette indices; in text modes `pixels` is null.
struct Screen {
  const Cell* cells;  // columns x rows, row by row
  int columns;
  int rows;
  int mode;
  int page;
  int cursor_row;
  int cursor_column;
  int cursor_start;   // cursor shape, scan lines
  int cursor_end;
  bool cursor_visible;  // false in graphics modes or when the shape hides it
  bool display_ready;   // false until the first video mode was set
  const uint8_t* pixels;   // pixel_width x pixel_height, row by row; null in text modes
  int pixel_width;
  int pixel_height;
  const Cell* text_layer;  // the same as cells in a graphics mode, else null
  const uint32_t* palette; // 16 entries 0x00BBGGRR, 6-bit components; null in text modes
  // The user's cursor on a graphics screen (the cross-hair's hot spot or the mouse
  // pointer), which a display that shows the raster coarsely marks.
  bool marker_visible;
  int marker_x, marker_y;
  bool marker_is_pointer;  // the mouse pointer, which the raster does not hold
  bool blink;  // text attribute bit 7 blinks (true) or gives a bright background
  // The runs of the text layer that belong to points of the raster (graphics only).
  const TextAnchor* anchors;
  int anchor_count;
  // In a graphics mode, 1 for each of `cells` that the active text page writes
  // over the text layer (a box over the graph); null when the page writes none.
  const uint8_t* page_cells;
};

// How one text cell of a graphics screen shows its raster: the colour (palette
// index) of its upper and of its lower half, each the most frequent pixel other
// than entry 0 in that half (0 when it has none), so that thin lines stay visible.
struct HalfBlocks {
  int upper;
  int lower;
};
HalfBlocks half_blocks_of(const Screen& screen, int row, int column);

class Backend {
 public:
  virtual ~Backend() = default;
  virtual bool is_terminal() const { return false; }
  // True for the headless backend: its clock is virtual.
  virtual bool is_headless() const { return false; }
  // Text rows the display can show at most; 0 when it has no limit (headless).
  virtual int display_rows() const { return 0; }
  // Shows the screen; a backend draws only what changed since the last call.
  virtual void present(const Screen& screen) = 0;
  // The screen as it is when a key is asked for (headless dumps show it).
  virtual void observe(const Screen&) {}
  // A key typed, if any (no waiting).
  virtual bool poll_key(uint16_t* key) = 0;
  // No key was there: wait briefly, or (headless) let a tick pass or end the run.
  virtual void wait_for_input(bool more_may_come, const Screen& screen) = 0;
  virtual void discard_typeahead() {}
  // The mouse: whether the display has one, and turning its reports on or off.
  virtual bool has_mouse() { return false; }
  virtual void set_mouse_reporting(bool) {}
  // The driver's pointer shows (its visibility counter is 0) or hides; and the
  // driver itself moved it (set position, or kept inside its limits), so that a
  // display with a pointer of its own moves that one too.
  virtual void show_pointer(bool) {}
  virtual void move_pointer(int, int) {}
  virtual uint32_t ticks() = 0;
  virtual void sleep_ticks(uint32_t count) = 0;
  virtual DateTime now() = 0;
  virtual void tone(int frequency_hz, int duration_ticks) = 0;
  // The program ends with `status`; the screen as it is last.
  virtual void stop(int status, const Screen& screen) = 0;
  // Runs a child program (argv[0] first, null-terminated) and waits for it. The
  // terminal backend hands the terminal over for the run and takes it back after;
  // the default (headless) gives the child /dev/null as input and output. Returns
  // the child's exit status, or -1 with errno set when it could not be started.
  // With `keep_output`, what the child wrote stays shown until the next key
  // typed or end_child_output; console_text then goes on below it.
  virtual int run_child(const char* path, const char* const* argv, bool keep_output);
  // Shows the screen again over a kept child output; nothing when none is kept.
  virtual void end_child_output() {}
  // Text that console_write put on the page (a kept child output shows it too).
  virtual void console_text(const char* text) { (void)text; }
};

// Where the mouse is and which buttons are down (bit 0 left, bit 1 right, bit 2
// middle), in pixels of the screen shown; a backend calls it for every report.
void mouse_event(int x, int y, int buttons);

// Spawns a child program and waits for it, ignoring interrupt and quit meanwhile;
// `quiet` gives it /dev/null as standard input and output. Result as run_child.
int spawn_and_wait(const char* path, const char* const* argv, bool quiet);
// The process group of the child program running (its leader's pid: the child
// and what it started), 0 when none runs; for a backend that must signal it
// (stop and continue it with the workbench, say).
int child_process_group();

// The backends, made by the virtual PC at start.
Backend* make_headless_backend(const char* key_script, DumpSink sink, void* context);
Backend* make_terminal_backend();
// The SDL window, or null when no display can be opened. `quiet` is the default
// choice: a window only where DISPLAY or WAYLAND_DISPLAY names a display, and no
// message; otherwise the reason goes to stderr.
Backend* make_window_backend(bool quiet);

// Fills `screen` with the graphics facility's picture: its raster, palette,
// text layer (as the cells, with their columns and rows) and cursor marker.
void fill_graphics_screen(Screen* screen);

// Formats the screen dump of the headless runs: a line
// "=== screen mode=M rows=R columns=C page=P cursor=ROW,COL" and then one line per
// text row in UTF-8 with trailing blanks cut. Returns the text.
const char* format_screen_dump(const Screen& screen);

}  // namespace pc

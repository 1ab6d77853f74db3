// The plot routine that draws every graph: it switches to graphics mode, maps a
// world window onto the screen, draws the axes, runs the caller's drawing and
// title routines and then the interactive graphic menu until the user quits.
// Its state is params.plot (the PlotState block of "SYSPAR.FFT"); the routine
// slots are kept beside it, since what the file holds for them means nothing.
#pragma once

#include <cstdint>

using PlotRoutine = void (*)();

// Result of plot_graph: 0 after the user quits, 1 when the graphics mode cannot
// be set, 2 when a (re)draw finds an empty window.
int plot_graph(double x_lo, double x_hi, double y_lo, double y_hi, int16_t options, int16_t printer);

// Mode -3, rows -1, the three routine slots and the note empty.
void reset_plot();
void set_plot_mode(int16_t mode, int16_t rows);
void set_plot_note(const char* text);
// Installs the drawing routine (must be set), the title routine and the
// extension routine run by the menu key E (both optional: null).
void set_plot_routines(PlotRoutine drawing, PlotRoutine title, PlotRoutine extension);

// The mappings; their results land in params.plot (pixel_x/pixel_y, cursor_x/
// cursor_y, cell_column/cell_row).
int world_to_pixel(double x, double y);   // 1 when off the screen
int pixel_to_world(int x, int y);         // 2 off the screen, 1 a scale is 0
int world_to_cell(double x, double y);    // 1 when off the screen
void cell_to_pixel(int row, int column);
// Writes text at (row, column); a negative row continues where the last text ended.
void put_text(int row, int column, const char* text);
// Draws the axes with their ticks and labels; 1 for an empty window.
int draw_axes();

// The interactive graphic menu, run by plot_graph after each (re)draw. Returns
// 'Q' when the user quits, or 'Z', 'R', 'S' after it changed the world window
// (plot_graph then redraws).
int graphic_menu(int16_t printer);

// ---- Shared by the plot routine, the graphic menu and the cursor screens ----

// The display read at plot entry: pixel width and height (counts), text columns, rows.
struct PlotDisplay {
  int width, height, columns, rows;
};
PlotDisplay plot_display();
// The installed extension routine (null when none).
PlotRoutine plot_extension();
// The active memory when the current plot_graph call began: the memory curve 0 shows.
int plot_drawn_memory();

// Refresh, a cancelled zoom and a bad scale pair bring back the entry window.
void restore_entry_window();
// The keyboard cursor: made at plot entry (a captured cross-hair), released at quit.
void prepare_cursor();
void release_cursor();
// The cursor of the graphic menu: mode 0 readout, 1 corner. 0 with cursor X and Y
// set (corner mode); 1 when the user quit or the hot spot lies off the screen.
int track_cursor(int mode);
// Zoom by two corners; 0 with a new window, 1 when cancelled.
int zoom_window();
// Prints the screen (a PNG picture "zqhard%03d.png" in the working directory).
void hard_copy();
// Asks for a number at the bottom row: 1 when a value was taken (or kept by an
// empty line), -1 when cancelled with '/'.
int ask_value(double& value, double lower, double upper, const char* name);
// Reads a line of at most `max_length` characters into `buffer` (max_length + 1 bytes).
void read_line(char* buffer, int max_length);
// 1 when a mouse driver is installed: the display has a mouse.
int probe_mouse();
// Waits for a key (read into `key`) or a change of the mouse: its buttons, or
// its position while a button is down (kButtons), or its position alone (kMoved).
enum class MouseInput { kKey, kButtons, kMoved };
MouseInput wait_for_key_or_mouse(uint16_t* key, int* x, int* y, int* buttons);
// Follows the mouse until no button is down.
void wait_for_buttons_up();

// The graphics facility of the virtual PC: a raster surface of palette indices
// for the graphics modes, with the drawing, clipping, image, palette and text
// operations the plots use. Pixels: origin top left, y downwards. Text positions:
// (row, column), 1-based, inside the current text window. Text in graphics mode
// goes to a layer of character cells over the raster (one cell per text row and
// column); the backends show that layer over the pixels. There are no pixel
// fonts: loading fonts finds none, so callers use text output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

namespace pc {

// Graphics modes: 6 (640 x 200, 2 colours), 16 (640 x 350, 16 colours), 18 (640 x 480,
// 16 colours); -3 asks for the highest resolution (18). Text rows with a graphics
// mode: 25, 30, 60, or -1 for as many as the mode allows.
constexpr int kGraphicsHighest = -3;
constexpr int kModeAtStart = -1;  // g_set_mode(-1): back to the text mode of the start

// Sets a graphics mode with a number of text rows; non-zero on success, 0 when
// the mode or the rows are not available. The surface and its text layer are
// cleared to palette entry 0, the text window is the whole screen, the clip
// region the whole surface, colours 15, line style solid, write mode replace.
int g_set_mode_rows(int mode, int rows);
// Sets text mode 3 (or -1: the text mode the program started in, also 3).
void g_set_mode(int mode);
bool g_in_graphics_mode();

struct GraphicsConfig {
  int width, height;              // pixels (counts, not the largest coordinates)
  int text_columns, text_rows;    // of the text layer
  int pages;
  int colours;
};
GraphicsConfig g_config();

// Text window (1-based, inclusive); positions and text clears are relative to it.
void g_text_window(int top, int left, int bottom, int right);
// A row below the window is taken as its last row, without scrolling.
void g_set_text_position(int row, int column);
void g_text_position(int* row, int* column);
// Writes at the text position in the text colour; "\n" starts the next line and
// scrolls the window at its bottom. With wrap off, text reaching the right edge is cut.
void g_text_output(const char* text);
void g_text_wrap(bool on);
// The run the last g_text_output wrote belongs to the raster point (x, y): a
// display that enlarges the screen places it by that point. Cleared with the screen.
void g_anchor_last_text(int x, int y, AnchorKind kind);
const TextAnchor* g_text_anchors(int* count);
// 0: the whole screen, 2: the text window; filled with palette entry 0.
void g_clear(int what);

void g_drawing_colour(int index);
void g_text_colour(int index);
uint16_t g_line_style();
void g_set_line_style(uint16_t pattern);  // the pattern repeats along lines
constexpr int kWriteReplace = 0, kWriteXor = 4;
int g_write_mode();
void g_set_write_mode(int mode);  // 4 exclusive-or; drawing a line twice restores
void g_move_to(int x, int y);
void g_line_to(int x, int y);     // its end becomes the current position
void g_current_position(int* x, int* y);
void g_set_pixel(int x, int y);
void g_clip_region(int x1, int y1, int x2, int y2);  // nothing drawn outside

// Images: the size of a buffer for a rectangle, capture into it, and put it back
// at (x, y) with action 4 (exclusive-or: two puts at one place restore the screen)
// or 0 (replace).
size_t g_image_size(int x1, int y1, int x2, int y2);
void g_capture_image(int x1, int y1, int x2, int y2, uint8_t* buffer);
void g_put_image(int x, int y, const uint8_t* buffer, int action);

// Palette entries 0x00BBGGRR with 6-bit components; the display changes at once.
void g_remap_palette(int index, uint32_t value);
void g_remap_all_palette(const uint32_t values[16]);
uint32_t g_palette(int index);

// Fonts: none exist here. g_load_fonts returns 0, g_select_font 0; font information
// reports height 0 and average width 0; graphics text and its extent do nothing / 0.
int g_load_fonts(const char* pattern);
int g_select_font(const char* option);
void g_font_info(int* pixel_height, int* average_width);
void g_graphics_text(const char* text);
int g_text_extent(const char* text);

// The user's cursor (the keyboard cross-hair's hot spot or the mouse pointer):
// not part of the raster; a display that shows the raster coarsely marks it.
// `pointer`: the marker is the mouse pointer, which no raster shows (an image
// of the raster then draws it in); the keyboard cross-hair is in the raster.
void g_set_marker(int x, int y, bool pointer = false);
void g_hide_marker();
bool g_marker(int* x, int* y, bool* pointer = nullptr);  // true when shown

// For the backends and tests: the surface (width x height palette indices, row by
// row) and the text layer (text_columns x text_rows cells; ch 0 = no text there).
const uint8_t* g_pixels();
uint8_t g_pixel(int x, int y);
const Cell* g_text_layer();
const uint32_t* g_palette_entries();  // the 16 entries

// For the virtual PC's mode switch: a graphics mode gets a fresh surface with
// `rows` text rows (-1: the most the mode offers); a text mode releases it.
void graphics_surface_setup(int mode, int rows);
void graphics_surface_release();

}  // namespace pc

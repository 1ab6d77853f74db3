// Where a graphics screen goes on a terminal. The graph is the largest area of
// the screen mode's shape that fits, whatever its text rows (the shape the PC
// shows: 80 columns by 25 rows, or 30 for 640 x 480, of cells twice as high as
// wide, or of the terminal's own cells where their pixels are known), within
// the largest image the terminal accepts, centred (below the PC's own size
// where the limit is smaller). An area no larger than the text layer's cells
// is the PC's own size: the graph takes those cells, texts in the PC's cells,
// from the top left, or centred on a taller terminal with the menu rows at its
// bottom. On a larger or smaller graph the title is on its top row, the two
// menu rows on the terminal's last two rows, and each tick label beside or
// under its tick. Rows and columns are 0-based; the graph's own
// cells are counted from its top left, the placed texts in terminal cells.
#pragma once

#include <vector>

#include "pc/backend.h"

namespace pc::terminal {

// What is known of the terminal's pixels: its cell size (0: unknown) and the
// largest image it accepts (0: no limit known).
struct TerminalPixels {
  int cell_width = 0, cell_height = 0;
  int image_width_limit = 0, image_height_limit = 0;
};

struct GraphLayout {
  int pc_columns = 0, pc_rows = 0;    // the text layer
  int pixel_width = 0, pixel_height = 0;
  int columns = 0, rows = 0;          // terminal cells the graph covers
  int top = 0, left = 0;              // the terminal cell of the graph's top left
  int terminal_columns = 0, terminal_lines = 0;
  bool fits = false;                  // false when the terminal is smaller than the PC screen
  bool scaled = false;                // false at the PC's own size: the graph is the text layer's cells
  bool moved = false;                 // false where the graph and its texts keep the PC's own cells from the top left

  // The graph row of a text layer row (not a menu row).
  int row_of(int pc_row) const;
  // The first graph column of a run of `length` characters starting at a
  // text layer column: its centre enlarged, a run from column 0 staying there.
  int column_of_run(int pc_column, int length) const;
  // The pixels of the raster a graph cell covers: [x0, x1) x [y0, y1).
  void cell_pixels(int row, int column, int* x0, int* y0, int* x1, int* y1) const;
  // The graph cell that shows a raster pixel.
  void cell_of_pixel(int x, int y, int* row, int* column) const;
  // The raster pixel at the middle of a graph cell (the mouse's position).
  void pixel_of_cell(int row, int column, int* x, int* y) const;
};

// The layout of a graphics screen on a terminal of `columns` x `lines`.
GraphLayout layout_graph(const Screen& screen, int columns, int lines, const TerminalPixels& pixels = {});

// The PC's own cell size for the screen's raster: 8 x 16 for 640 x 480, 8 x 14
// for 640 x 350, 8 x 8 for 640 x 200.
void pc_cell_size(const Screen& screen, int* width, int* height);

// The cell size an image of the graph is made for: the terminal's, or when it
// does not say, the raster's own pixels per cell rounded up.
void image_cell_size(const GraphLayout& layout, const TerminalPixels& pixels, int* width, int* height);

// A text cell placed on the terminal.
struct PlacedText {
  int row, column;  // terminal cells
  Cell cell;        // the text layer's character and attribute (its palette index)
};

// The text layer's characters where the layout puts them; a later run that
// would overlap an earlier one on its row is moved right of it. On an enlarged
// graph the text page's cells (a box) come last, together at the terminal's
// bottom and centred across it, over the cells placed before them.
std::vector<PlacedText> place_texts(const Screen& screen, const GraphLayout& layout);

}  // namespace pc::terminal

// Where a graphics screen goes on a terminal: the PC screen (its raster and its
// text layer of TC x TR cells) is enlarged by one factor to fill the terminal
// while keeping its shape; the raster covers the area's cells, and each run of
// text of the text layer keeps its row and its centre, so labels stay under and
// beside their ticks and the menu rows at the bottom. Rows and columns are 0-based.
#pragma once

#include <vector>

#include "pc/backend.h"

namespace pc::terminal {

struct GraphLayout {
  int pc_columns = 0, pc_rows = 0;    // the text layer
  int pixel_width = 0, pixel_height = 0;
  int columns = 0, rows = 0;          // terminal cells the graph covers, from (0, 0)
  bool fits = false;                  // false when the terminal is smaller than the PC screen

  // The terminal row of a text layer row.
  int row_of(int pc_row) const;
  // The first terminal column of a run of `length` characters starting at a
  // text layer column: its centre enlarged, a run from column 0 staying there.
  int column_of_run(int pc_column, int length) const;
  // The pixels of the raster a terminal cell covers: [x0, x1) x [y0, y1).
  void cell_pixels(int row, int column, int* x0, int* y0, int* x1, int* y1) const;
  // The terminal cell that shows a raster pixel.
  void cell_of_pixel(int x, int y, int* row, int* column) const;
  // The raster pixel at the middle of a terminal cell (the mouse's position).
  void pixel_of_cell(int row, int column, int* x, int* y) const;
};

// The layout of a graphics screen on a terminal of `columns` x `lines`.
GraphLayout layout_graph(const Screen& screen, int columns, int lines);

// A text cell placed on the terminal.
struct PlacedText {
  int row, column;
  Cell cell;  // the text layer's character and attribute (its palette index)
};

// The text layer's characters where the layout puts them; a later run that
// would overlap an earlier one on its row is moved right of it.
std::vector<PlacedText> place_texts(const Screen& screen, const GraphLayout& layout);

}  // namespace pc::terminal

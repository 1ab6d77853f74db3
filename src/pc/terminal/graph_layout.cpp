// The enlargement of a graphics screen onto a terminal: one factor s (at least 1)
// for both directions, the largest with which TC x TR cells fit; text row r goes
// to floor(r s + (s - 1) / 2) and the two menu rows to the last two, a run of
// text keeps its centre, the raster is shared
// out over the covered cells in proportion.
#include "pc/terminal/graph_layout.h"

#include <algorithm>

namespace pc::terminal {

GraphLayout layout_graph(const Screen& screen, int columns, int lines) {
  GraphLayout l;
  l.pc_columns = screen.columns;
  l.pc_rows = screen.rows;
  l.pixel_width = screen.pixel_width;
  l.pixel_height = screen.pixel_height;
  if (screen.columns <= 0 || screen.rows <= 0 || columns < screen.columns || lines < screen.rows) return l;
  // The factor as the smaller of the two ratios, compared in integers.
  if (long(columns) * screen.rows <= long(lines) * screen.columns) {
    l.columns = columns;
    l.rows = int(long(columns) * screen.rows / screen.columns);
  } else {
    l.rows = lines;
    l.columns = int(long(lines) * screen.columns / screen.rows);
  }
  l.columns = std::clamp(l.columns, screen.columns, columns);
  l.rows = std::clamp(l.rows, screen.rows, lines);
  l.fits = true;
  return l;
}

int GraphLayout::row_of(int pc_row) const {
  if (pc_rows <= 0) return 0;
  // The two menu rows are the graph's last two.
  if (pc_row >= pc_rows - 2) return std::clamp(rows - (pc_rows - pc_row), 0, rows - 1);
  // Others: r s + (s - 1) / 2, the middle of the enlarged row rounded down.
  return std::clamp(int((2L * pc_row * rows + rows - pc_rows) / (2L * pc_rows)), 0, rows - 1);
}

int GraphLayout::column_of_run(int pc_column, int length) const {
  if (pc_columns <= 0 || pc_column <= 0) return 0;
  // Centre c + length / 2 enlarged, in halves of columns to stay in integers.
  const long centre2 = (2L * pc_column + length) * columns / pc_columns;
  const int start = int((centre2 - length) / 2);
  return std::clamp(start, 0, std::max(0, columns - length));
}

void GraphLayout::cell_pixels(int row, int column, int* x0, int* y0, int* x1, int* y1) const {
  *x0 = int(long(column) * pixel_width / columns);
  *x1 = int(long(column + 1) * pixel_width / columns);
  *y0 = int(long(row) * pixel_height / rows);
  *y1 = int(long(row + 1) * pixel_height / rows);
}

void GraphLayout::cell_of_pixel(int x, int y, int* row, int* column) const {
  x = std::clamp(x, 0, std::max(0, pixel_width - 1));
  y = std::clamp(y, 0, std::max(0, pixel_height - 1));
  // The cell whose pixel span holds x: the largest column with x0 <= x.
  *column = std::clamp(int((long(x) * columns + columns - 1) / pixel_width), 0, columns - 1);
  while (*column > 0 && long(*column) * pixel_width / columns > x) --*column;
  while (*column + 1 < columns && long(*column + 1) * pixel_width / columns <= x) ++*column;
  *row = std::clamp(int((long(y) * rows + rows - 1) / pixel_height), 0, rows - 1);
  while (*row > 0 && long(*row) * pixel_height / rows > y) --*row;
  while (*row + 1 < rows && long(*row + 1) * pixel_height / rows <= y) ++*row;
}

void GraphLayout::pixel_of_cell(int row, int column, int* x, int* y) const {
  int x0, y0, x1, y1;
  cell_pixels(std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1), &x0, &y0, &x1, &y1);
  *x = (x0 + x1) / 2;
  *y = (y0 + y1) / 2;
}

std::vector<PlacedText> place_texts(const Screen& screen, const GraphLayout& layout) {
  std::vector<PlacedText> placed;
  if (!layout.fits || !screen.cells) return placed;
  for (int r = 0; r < screen.rows; ++r) {
    const Cell* row = screen.cells + r * screen.columns;
    const int to_row = layout.row_of(r);
    int free_from = 0;  // the first terminal column not taken by an earlier run
    for (int c = 0; c < screen.columns;) {
      if (row[c].ch == 0) {
        ++c;
        continue;
      }
      int end = c;
      while (end < screen.columns && row[end].ch != 0) ++end;
      const int length = end - c;
      int start = std::max(layout.column_of_run(c, length), free_from);
      for (int i = 0; i < length && start + i < layout.columns; ++i)
        placed.push_back({to_row, start + i, row[c + i]});
      free_from = start + length;
      c = end;
    }
  }
  return placed;
}

}  // namespace pc::terminal

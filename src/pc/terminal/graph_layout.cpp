// The layout of a graphics screen on a terminal: the graph's size from the
// mode's shape, the terminal's cells and its image limit; text row r goes to
// floor(r s + (s - 1) / 2) for a factor s, a run of text keeps its centre, and
// a tick label keeps its tick: a Y label on the row of its tick ending two
// cells left of the axis, an X label centred under its tick two rows below it.
// What the text page writes over the layer (a box) is not spread: its rows
// and columns stay together, at the terminal's bottom as on the text screen.
#include "pc/terminal/graph_layout.h"

#include <algorithm>
#include <cmath>

namespace pc::terminal {
namespace {

// The rows of the PC's own screen for a raster height: 640 x 480 shows 30 rows
// of 16 pixels, the lower resolutions 25.
int own_rows_of(int pixel_height) { return pixel_height >= 480 ? 30 : 25; }

int ceil_div(int a, int b) { return (a + b - 1) / std::max(1, b); }

// Whether the image of a graph of `columns` x `rows` cells is within the limit.
bool image_within_limit(const GraphLayout& l, const TerminalPixels& pixels) {
  if (pixels.image_width_limit <= 0 || pixels.image_height_limit <= 0) return true;
  int cw = 0, ch = 0;
  image_cell_size(l, pixels, &cw, &ch);
  return l.columns * cw <= pixels.image_width_limit && l.rows * ch <= pixels.image_height_limit;
}

// Whether an anchor's run lies within a run of the text layer.
bool run_is_anchored(const TextAnchor& a, int row, int column, int length) {
  return a.row == row && a.column >= column && a.column + a.length <= column + length && a.length > 0;
}

}  // namespace

void pc_cell_size(const Screen& screen, int* width, int* height) {
  *width = std::max(1, screen.pixel_width / std::max(1, screen.columns));
  *height = std::max(1, screen.pixel_height / own_rows_of(screen.pixel_height));
}

void image_cell_size(const GraphLayout& l, const TerminalPixels& pixels, int* width, int* height) {
  if (pixels.cell_width > 0 && pixels.cell_height > 0) {
    *width = pixels.cell_width;
    *height = pixels.cell_height;
    return;
  }
  *width = std::max(1, ceil_div(l.pixel_width, l.columns));
  *height = std::max(1, ceil_div(l.pixel_height, l.rows));
}

GraphLayout layout_graph(const Screen& screen, int columns, int lines, const TerminalPixels& pixels) {
  GraphLayout l;
  l.pc_columns = screen.columns;
  l.pc_rows = screen.rows;
  l.pixel_width = screen.pixel_width;
  l.pixel_height = screen.pixel_height;
  l.terminal_columns = columns;
  l.terminal_lines = lines;
  if (screen.columns <= 0 || screen.rows <= 0 || columns < screen.columns || lines < screen.rows) return l;
  l.fits = true;
  // The columns per row of the mode's shape on this terminal.
  const int own_rows = own_rows_of(screen.pixel_height);
  const double aspect = pixels.cell_width > 0 && pixels.cell_height > 0
                            ? double(pixels.cell_height) / pixels.cell_width
                            : 2.0;
  const double columns_per_row = screen.columns * aspect / (2.0 * own_rows);
  // The largest area of that shape within the terminal and its image limit,
  // first not below the PC's own size.
  for (int rows = std::min(lines, int(columns / columns_per_row + 1e-9)); rows >= 1; --rows) {
    l.rows = rows;
    l.columns = std::min(columns, int(std::lround(rows * columns_per_row)));
    if (l.rows <= own_rows || l.columns <= screen.columns || image_within_limit(l, pixels)) break;
  }
  l.columns = std::clamp(l.columns, screen.columns, columns);
  l.rows = std::clamp(l.rows, std::min(own_rows, screen.rows), lines);
  // An area no larger than the text layer's cells is the text layer's cells:
  // the PC's own size, whatever the shape (80 x 60 cells on 80 x 60).
  if (l.columns <= screen.columns && l.rows <= screen.rows) {
    l.columns = screen.columns;
    l.rows = screen.rows;
  }
  // A limit below that size: fewer cells of the same shape, as many as it takes.
  for (int rows = l.rows; rows > 1 && !image_within_limit(l, pixels); --rows) {
    l.rows = rows - 1;
    l.columns = std::clamp(int(std::lround(l.rows * columns_per_row)), 1, columns);
  }
  l.scaled = l.columns != screen.columns || l.rows != screen.rows;
  // The PC's own size on a taller terminal is centred too, its menu rows at the
  // terminal's bottom; it keeps the top left on the PC's own lines and on up
  // to two more (a sixel graph keeps off the last line: 32 lines for 30 rows).
  l.moved = l.scaled || lines > l.rows + 2;
  if (l.moved) {
    l.top = (lines - l.rows) / 2;
    l.left = (columns - l.columns) / 2;
  }
  return l;
}

int GraphLayout::row_of(int pc_row) const {
  if (pc_rows <= 0) return 0;
  // r s + (s - 1) / 2, the middle of the enlarged row rounded down.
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
  // The first terminal column of each row not taken by an earlier run.
  std::vector<int> free_from(size_t(std::max(layout.terminal_lines, layout.top + layout.rows)), 0);
  auto put = [&](int row, int start, const Cell* run, int length) {
    start = std::max(start, free_from[size_t(row)]);
    for (int i = 0; i < length && start + i < layout.terminal_columns; ++i) placed.push_back({row, start + i, run[i]});
    free_from[size_t(row)] = start + length;
  };
  // On an enlarged graph the layer's texts under the page go with it (as on the
  // PC's screen, where the page covers them), a tick label partly under it too.
  const size_t cell_count = size_t(screen.rows) * size_t(screen.columns);
  std::vector<uint8_t> hidden(cell_count, 0);
  if (layout.moved && screen.page_cells) {
    hidden.assign(screen.page_cells, screen.page_cells + cell_count);
    for (int i = 0; screen.anchors && i < screen.anchor_count; ++i) {
      const TextAnchor& a = screen.anchors[i];
      if (a.row < 0 || a.row >= screen.rows || a.column < 0 || a.length <= 0 || a.column + a.length > screen.columns) continue;
      const uint8_t* marks = screen.page_cells + a.row * screen.columns + a.column;
      if (std::find(marks, marks + a.length, 1) != marks + a.length)
        std::fill_n(hidden.begin() + std::ptrdiff_t(a.row * screen.columns + a.column), a.length, 1);
    }
  }
  // A cell of the layer's own text.
  auto layer_text = [&](int r, int c) { return screen.cells[r * screen.columns + c].ch != 0 && !hidden[size_t(r * screen.columns + c)]; };
  for (int r = 0; r < screen.rows; ++r) {
    const Cell* row = screen.cells + r * screen.columns;
    const bool menu_row = r >= screen.rows - 2;
    for (int c = 0; c < screen.columns;) {
      if (!layer_text(r, c)) {
        ++c;
        continue;
      }
      int end = c;
      while (end < screen.columns && layer_text(r, end)) ++end;
      const int length = end - c;
      if (!layout.moved) {
        put(r, c, row + c, length);  // the PC's own cells
        c = end;
        continue;
      }
      if (menu_row) {
        // The menu rows on the terminal's last two, their runs spread over its width.
        GraphLayout across = layout;
        across.columns = layout.terminal_columns;
        put(layout.terminal_lines - (screen.rows - r), across.column_of_run(c, length), row + c, length);
        c = end;
        continue;
      }
      // A tick's label (a part of the run, the rest placed as plain text).
      const TextAnchor* anchor = nullptr;
      // At the PC's own size (centred) every text keeps its cell, labels too.
      for (int i = 0; layout.scaled && screen.anchors && i < screen.anchor_count && !anchor; ++i)
        if (run_is_anchored(screen.anchors[i], r, c, length)) anchor = &screen.anchors[i];
      if (!anchor) {
        put(layout.top + layout.row_of(r), layout.left + layout.column_of_run(c, length), row + c, length);
        c = end;
        continue;
      }
      if (anchor->column > c) {  // text before the label on its row
        put(layout.top + layout.row_of(r), layout.left + layout.column_of_run(c, anchor->column - c), row + c,
            anchor->column - c);
      }
      int tick_row = 0, tick_column = 0;
      layout.cell_of_pixel(anchor->x, anchor->y, &tick_row, &tick_column);
      int label_row, label_column;
      if (anchor->kind == AnchorKind::kLeftOf) {
        label_row = tick_row;
        label_column = tick_column - 2 - anchor->length;
      } else {
        label_row = std::min(tick_row + 2, layout.rows - 1);
        label_column = tick_column - anchor->length / 2;
      }
      label_row = std::min(layout.top + label_row, layout.terminal_lines - 3);
      put(std::max(0, label_row), std::clamp(layout.left + label_column, 0, std::max(0, layout.terminal_columns - anchor->length)),
          row + anchor->column, anchor->length);
      c = anchor->column + anchor->length;
    }
  }
  // The page's cells over an enlarged graph: its rows from the terminal's last
  // one up, its columns side by side in the middle, over whatever else is there.
  if (layout.moved && screen.page_cells) {
    const int first_row = layout.terminal_lines - screen.rows;
    const int first_column = std::max(0, (layout.terminal_columns - screen.columns) / 2);
    for (int r = 0; r < screen.rows; ++r)
      for (int c = 0; c < screen.columns && first_column + c < layout.terminal_columns; ++c)
        if (screen.page_cells[r * screen.columns + c])
          placed.push_back({first_row + r, first_column + c, screen.cells[r * screen.columns + c]});
  }
  return placed;
}

}  // namespace pc::terminal

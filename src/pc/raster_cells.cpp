// The raster of a graphics screen seen cell by cell, for backends that draw
// character cells: each text cell covers (width / columns) x (height / rows)
// pixels, split into an upper and a lower half of half the cell's height.
#include "pc/backend.h"

namespace pc {
namespace {

// The most frequent non-zero palette index in a rectangle, 0 when there is none;
// of two as frequent, the lower index.
int dominant_colour(const Screen& screen, int x0, int y0, int x1, int y1) {
  int counts[256] = {};
  for (int y = y0; y < y1 && y < screen.pixel_height; ++y)
    for (int x = x0; x < x1 && x < screen.pixel_width; ++x)
      ++counts[screen.pixels[y * screen.pixel_width + x]];
  int best = 0, best_count = 0;
  for (int i = 1; i < 256; ++i)
    if (counts[i] > best_count) best = i, best_count = counts[i];
  return best;
}

}  // namespace

HalfBlocks half_blocks_of(const Screen& screen, int row, int column) {
  if (!screen.pixels || screen.columns <= 0 || screen.rows <= 0) return {0, 0};
  const int cell_width = screen.pixel_width / screen.columns;
  const int cell_height = screen.pixel_height / screen.rows;
  const int x0 = column * cell_width, y0 = row * cell_height;
  const int middle = y0 + cell_height / 2;
  return {dominant_colour(screen, x0, y0, x0 + cell_width, middle),
          dominant_colour(screen, x0, middle, x0 + cell_width, y0 + cell_height)};
}

}  // namespace pc

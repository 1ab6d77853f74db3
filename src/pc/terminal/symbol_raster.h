// The raster of a graphics screen as symbol cells: each terminal cell of the
// layout is split into dots (braille 2 x 4, sextants 2 x 3, quadrants 2 x 2,
// half blocks 1 x 2, ASCII characters 2 x 2); a dot is lit when any pixel under it is
// lit (not palette entry 0) and takes the most frequent of their colours, so
// that lines one pixel wide stay whole. A cell whose lit dots have more than one
// colour shows them all in its most frequent lit colour. The symbol of their
// shape is drawn in that colour over entry 0's; colours are 0xRRGGBB.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/backend.h"
#include "pc/terminal/graph_layout.h"

namespace pc::terminal {

enum class SymbolSet { kBraille, kSextants, kQuadrants, kHalfBlocks, kAscii };

struct SymbolCell {
  char32_t ch = U' ';
  uint32_t foreground = 0;
  uint32_t background = 0;
  bool marked = false;  // the user's cursor, or a box's text: reverse video where there are no colours
  bool line_drawing = false;  // ch is a letter of the terminal's line-drawing set (no UTF-8)
  bool operator==(const SymbolCell&) const = default;
};

// Dots across and down one cell for a symbol set.
void dots_of(SymbolSet set, int* across, int* down);

// The 0xRRGGBB colour of a palette entry 0x00BBGGRR with 6-bit components.
uint32_t rgb_of_palette_entry(uint32_t entry);

class SymbolRaster {
 public:
  explicit SymbolRaster(SymbolSet set);
  ~SymbolRaster();
  SymbolRaster(const SymbolRaster&) = delete;
  SymbolRaster& operator=(const SymbolRaster&) = delete;

  SymbolSet set() const { return set_; }

  // Fills `out` (layout.columns cells) with terminal row `row` of the raster.
  // A row whose dots are the same as at the last call for that row and layout
  // is taken from the last call.
  void render_row(const Screen& screen, const GraphLayout& layout, int row, SymbolCell* out);

  // The palette indices of the dots of terminal row `row`, after the merging of
  // colours: (layout.columns x across) x down, row by row. For tests.
  std::vector<uint8_t> dots_of_row(const Screen& screen, const GraphLayout& layout, int row) const;

  // Forgets what was rendered (a new layout or palette).
  void forget();

 private:
  SymbolSet set_;
  int across_, down_;
  // Per terminal row: the dots and the palette at the last rendering, and its cells.
  std::vector<std::vector<uint8_t>> last_dots_;
  std::vector<std::vector<SymbolCell>> last_cells_;
  uint32_t last_palette_[16] = {};
  int last_columns_ = 0;
};

}  // namespace pc::terminal

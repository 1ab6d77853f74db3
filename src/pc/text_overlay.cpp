// Text pages over a graphics screen. In a graphics mode the active text page is
// an overlay of the text layer: its cells with character 0 let the layer and the
// raster show; every other cell (the window library's boxes, the help viewer's
// pages) covers the layer's cell, in the palette colours of its attribute.
// The page's 25 rows end at the layer's last row, so that a box at the bottom
// of the text screen stands at the bottom of the graph.
#include "pc/text_overlay.h"

#include <cstddef>
#include <vector>

namespace pc {
namespace {

// The composed layer and the marks of the page's cells in it; reserved once at
// the most rows a mode has, so that a screen handed to a backend keeps pointing
// at live cells.
constexpr std::size_t kMostCells = std::size_t(kTextColumns) * 60;
std::vector<Cell>& composed() {
  static std::vector<Cell> cells = [] {
    std::vector<Cell> v;
    v.reserve(kMostCells);
    return v;
  }();
  return cells;
}
std::vector<uint8_t>& page_marks() {
  static std::vector<uint8_t> marks = [] {
    std::vector<uint8_t> v;
    v.reserve(kMostCells);
    return v;
  }();
  return marks;
}

// The palette index pair of a text attribute: foreground in the low nibble,
// background in the high one (bit 7 is blink unless blinking is off). Held to
// the mode's colours; a foreground that would look like its background takes
// the first entry that does not, so that the text stays readable.
uint8_t layer_attribute(uint8_t attr, bool blink, const Screen& s, int colours) {
  const int mask = colours - 1;
  int fg = attr & 0x0F & mask;
  const int bg = (attr >> 4) & (blink ? 7 : 15) & mask;
  if (s.palette && s.palette[fg] == s.palette[bg])
    for (int i = 0; i < colours; ++i)
      if (s.palette[i] != s.palette[bg]) {
        fg = i;
        break;
      }
  return uint8_t(bg << 4 | fg);
}

}  // namespace

bool overlay_text_page(Screen* s, const Cell* page, bool blink, int colours) {
  if (!s->text_layer || !page || s->columns != kTextColumns || s->rows < kTextRows) return false;
  bool any = false;
  for (int i = 0; i < kTextColumns * kTextRows && !any; ++i) any = page[i].ch != 0;
  if (!any) return false;
  std::vector<Cell>& cells = composed();
  cells.assign(s->text_layer, s->text_layer + std::size_t(s->columns) * std::size_t(s->rows));
  std::vector<uint8_t>& marks = page_marks();
  marks.assign(cells.size(), 0);
  const int first_row = s->rows - kTextRows;
  for (int r = 0; r < kTextRows; ++r)
    for (int c = 0; c < kTextColumns; ++c) {
      const Cell cell = page[r * kTextColumns + c];
      if (cell.ch == 0) continue;
      const std::size_t i = std::size_t(first_row + r) * std::size_t(s->columns) + std::size_t(c);
      cells[i] = Cell{cell.ch, layer_attribute(cell.attr, blink, *s, colours < 2 ? 2 : colours)};
      marks[i] = 1;
    }
  s->cells = s->text_layer = cells.data();
  s->page_cells = marks.data();
  return true;
}

}  // namespace pc

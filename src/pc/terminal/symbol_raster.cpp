// Symbol cells of the raster. A cell's dots (lit where a pixel under them is lit)
// make a pattern, and every pattern has a symbol of its own in each set, so the
// symbol is looked up in a table (braille, sextants, quadrants, half blocks, and
// ASCII characters for a terminal without UTF-8); the cell takes its lit dots'
// palette colour over the background's.
#include "pc/terminal/symbol_raster.h"

#include <algorithm>
#include <cstring>

namespace pc::terminal {
namespace {

// The symbol of a pattern of dots, bit j * across + i for dot (i, j).
char32_t braille_of(unsigned dots) {
  // Braille numbers its dots down the left column (1, 2, 3), the right (4, 5, 6), then 7 and 8 below.
  static constexpr unsigned kBit[8] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20, 0x40, 0x80};
  unsigned code = 0;
  for (int d = 0; d < 8; ++d)
    if (dots >> d & 1) code |= kBit[d];
  return char32_t(0x2800 + code);
}

char32_t sextant_of(unsigned dots) {
  // The block sextants leave out the patterns that older blocks already have.
  if (dots == 0) return U' ';
  if (dots == 0x15) return U'\u258C';
  if (dots == 0x2A) return U'\u2590';
  if (dots == 0x3F) return U'\u2588';
  return char32_t(0x1FB00 + dots - 1 - (dots > 0x15 ? 1 : 0) - (dots > 0x2A ? 1 : 0));
}

constexpr char32_t kQuadrants[16] = {U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C',
                                     U'\u259E', U'\u259B', U'\u2597', U'\u259A', U'\u2590', U'\u259C',
                                     U'\u2584', U'\u2599', U'\u259F', U'\u2588'};
constexpr char32_t kHalfBlocks[4] = {U' ', U'\u2580', U'\u2584', U'\u2588'};
// Two dots across, two down, in ASCII: a dot alone as ` ' , . (where it sits),
// pairs as lines, three as a crossing, four as a block.
constexpr char kAscii[17] = " `'-,|/+.\\|+_++#";

char32_t symbol_of(SymbolSet set, unsigned dots) {
  switch (set) {
    case SymbolSet::kBraille: return dots ? braille_of(dots) : U' ';
    case SymbolSet::kSextants: return sextant_of(dots);
    case SymbolSet::kQuadrants: return kQuadrants[dots & 15];
    case SymbolSet::kHalfBlocks: return kHalfBlocks[dots & 3];
    case SymbolSet::kAscii: return char32_t(kAscii[dots & 15]);
  }
  return U' ';
}

// The most frequent lit (non-zero) palette index in a pixel rectangle, 0 when none.
uint8_t dominant(const Screen& s, int x0, int y0, int x1, int y1) {
  int counts[16] = {};
  bool any = false;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* p = s.pixels + size_t(y) * size_t(s.pixel_width);
    for (int x = x0; x < x1; ++x)
      if (p[x]) ++counts[p[x] & 15], any = true;
  }
  if (!any) return 0;
  int best = 1;
  for (int i = 2; i < 16; ++i)
    if (counts[i] > counts[best]) best = i;
  return uint8_t(best);
}

}  // namespace

void dots_of(SymbolSet set, int* across, int* down) {
  switch (set) {
    case SymbolSet::kBraille: *across = 2, *down = 4; return;
    case SymbolSet::kSextants: *across = 2, *down = 3; return;
    case SymbolSet::kQuadrants: *across = 2, *down = 2; return;
    case SymbolSet::kHalfBlocks: *across = 1, *down = 2; return;
    case SymbolSet::kAscii: *across = 2, *down = 2; return;
  }
}

uint32_t rgb_of_palette_entry(uint32_t entry) {
  auto c = [&](int shift) { return ((entry >> shift) & 0x3F) * 255 / 63; };
  return c(0) << 16 | c(8) << 8 | c(16);
}

SymbolRaster::SymbolRaster(SymbolSet set) : set_(set) { dots_of(set, &across_, &down_); }

SymbolRaster::~SymbolRaster() = default;

void SymbolRaster::forget() {
  last_dots_.clear();
  last_cells_.clear();
  last_columns_ = 0;
}

std::vector<uint8_t> SymbolRaster::dots_of_row(const Screen& s, const GraphLayout& layout, int row) const {
  const int width = layout.columns * across_;
  std::vector<uint8_t> dots(size_t(width) * size_t(down_), 0);
  if (!s.pixels || !layout.fits) return dots;
  for (int c = 0; c < layout.columns; ++c) {
    int x0, y0, x1, y1;
    layout.cell_pixels(row, c, &x0, &y0, &x1, &y1);
    int counts[16] = {};
    int distinct = 0;
    for (int j = 0; j < down_; ++j) {
      const int dy0 = y0 + (y1 - y0) * j / down_, dy1 = y0 + (y1 - y0) * (j + 1) / down_;
      for (int i = 0; i < across_; ++i) {
        const int dx0 = x0 + (x1 - x0) * i / across_, dx1 = x0 + (x1 - x0) * (i + 1) / across_;
        const uint8_t d = dominant(s, dx0, dy0, std::max(dx1, dx0 + 1), std::max(dy1, dy0 + 1));
        dots[size_t(j) * size_t(width) + size_t(c * across_ + i)] = d;
        if (counts[d]++ == 0) ++distinct;
      }
    }
    if (distinct - (counts[0] ? 1 : 0) <= 1) continue;
    // Lit dots of more than one colour: a symbol has one colour over the
    // background, so they take the cell's most frequent lit colour.
    int best = 1;
    for (int i = 2; i < 16; ++i)
      if (counts[i] > counts[best]) best = i;
    for (int j = 0; j < down_; ++j)
      for (int i = 0; i < across_; ++i) {
        uint8_t& d = dots[size_t(j) * size_t(width) + size_t(c * across_ + i)];
        if (d) d = uint8_t(best);
      }
  }
  return dots;
}

void SymbolRaster::render_row(const Screen& s, const GraphLayout& layout, int row, SymbolCell* out) {
  if (last_columns_ != layout.columns || int(last_dots_.size()) != layout.rows ||
      std::memcmp(last_palette_, s.palette, sizeof last_palette_) != 0) {
    forget();
    last_columns_ = layout.columns;
    last_dots_.resize(size_t(layout.rows));
    last_cells_.resize(size_t(layout.rows));
    std::memcpy(last_palette_, s.palette, sizeof last_palette_);
  }
  std::vector<uint8_t> dots = dots_of_row(s, layout, row);
  std::vector<SymbolCell>& cells = last_cells_[size_t(row)];
  if (dots == last_dots_[size_t(row)] && int(cells.size()) == layout.columns) {
    std::copy(cells.begin(), cells.end(), out);
    return;
  }
  uint32_t rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = rgb_of_palette_entry(s.palette[i]);
  cells.assign(size_t(layout.columns), SymbolCell{U' ', rgb[1], rgb[0]});
  const int width = layout.columns * across_;
  for (int c = 0; c < layout.columns; ++c) {
    unsigned pattern = 0;
    uint8_t lit = 0;  // the lit dots of a cell have one colour (see dots_of_row)
    for (int j = 0; j < down_; ++j)
      for (int i = 0; i < across_; ++i)
        if (const uint8_t d = dots[size_t(j) * size_t(width) + size_t(c * across_ + i)]) {
          pattern |= 1u << (j * across_ + i);
          lit = d;
        }
    SymbolCell& cell = cells[size_t(c)];
    // Dots in the background's colour are no dots: the cell is a blank, whose
    // foreground means nothing.
    if (!pattern || rgb[lit] == rgb[0]) continue;
    cell.ch = symbol_of(set_, pattern);
    cell.foreground = rgb[lit];
  }
  last_dots_[size_t(row)] = std::move(dots);
  std::copy(cells.begin(), cells.end(), out);
}

}  // namespace pc::terminal

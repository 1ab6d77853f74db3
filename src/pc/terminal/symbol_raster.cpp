// Symbol cells by libchafa. The dots of one terminal row are drawn as an image
// of 8 x 8 pixels per cell, each dot a block of the pixels its symbols cover
// (braille 4 x 2, sextants 4 x 3/2/3, quadrants 4 x 4, half blocks 8 x 4), lit
// dots white on black: chafa picks the symbol of that shape, and the cell takes
// its lit dots' palette colour. (Given the colours themselves, chafa takes a lit
// colour close to the background for background, a red line on magenta say.)
#include "pc/terminal/symbol_raster.h"

#include <chafa.h>

#include <algorithm>
#include <cstring>

namespace pc::terminal {
namespace {

constexpr int kCellPixels = 8;  // chafa's own cell: 8 x 8 pixels

// The pixel rows [start, end) of the 8 x 8 cell that dot row `j` covers.
void dot_rows(SymbolSet set, int j, int* start, int* end) {
  static constexpr int kSextantRows[4] = {0, 3, 5, 8};
  if (set == SymbolSet::kSextants) {
    *start = kSextantRows[j];
    *end = kSextantRows[j + 1];
    return;
  }
  int down = 0, across = 0;
  dots_of(set, &across, &down);
  *start = j * kCellPixels / down;
  *end = (j + 1) * kCellPixels / down;
}

ChafaSymbolTags tags_of(SymbolSet set) {
  switch (set) {
    case SymbolSet::kBraille: return ChafaSymbolTags(CHAFA_SYMBOL_TAG_BRAILLE | CHAFA_SYMBOL_TAG_SPACE);
    case SymbolSet::kSextants:
      return ChafaSymbolTags(CHAFA_SYMBOL_TAG_SEXTANT | CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SOLID |
                             CHAFA_SYMBOL_TAG_SPACE);
    case SymbolSet::kQuadrants:
      return ChafaSymbolTags(CHAFA_SYMBOL_TAG_QUAD | CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SOLID |
                             CHAFA_SYMBOL_TAG_SPACE);
    case SymbolSet::kHalfBlocks:
      return ChafaSymbolTags(CHAFA_SYMBOL_TAG_VHALF | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_SPACE);
  }
  return CHAFA_SYMBOL_TAG_SPACE;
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
  }
}

uint32_t rgb_of_palette_entry(uint32_t entry) {
  auto c = [&](int shift) { return ((entry >> shift) & 0x3F) * 255 / 63; };
  return c(0) << 16 | c(8) << 8 | c(16);
}

struct SymbolRaster::Chafa {
  ChafaSymbolMap* map = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  int columns = 0;
  std::vector<uint32_t> image;  // RGBA bytes in memory order, one row of cells

  ~Chafa() { drop(); if (map) chafa_symbol_map_unref(map); }
  void drop() {
    if (canvas) chafa_canvas_unref(canvas);
    if (config) chafa_canvas_config_unref(config);
    canvas = nullptr;
    config = nullptr;
  }
  void ensure(SymbolSet set, int width) {
    if (!map) {
      map = chafa_symbol_map_new();
      chafa_symbol_map_add_by_tags(map, tags_of(set));
    }
    if (canvas && columns == width) return;
    drop();
    columns = width;
    config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, width, 1);
    chafa_canvas_config_set_cell_geometry(config, kCellPixels, kCellPixels);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_symbol_map(config, map);
    chafa_canvas_config_set_work_factor(config, 1.0f);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    // The symbol draws the lit dots in their colour over the background: a
    // braille cell drawn the other way round would fill its cell with the line's
    // colour.
    chafa_canvas_config_set_fg_only_enabled(config, TRUE);
    chafa_canvas_config_set_bg_color(config, 0x000000);  // the unlit dots' black
    canvas = chafa_canvas_new(config);
    image.assign(size_t(width) * kCellPixels * kCellPixels, 0);
  }
};

SymbolRaster::SymbolRaster(SymbolSet set) : set_(set), chafa_(std::make_unique<Chafa>()) {
  dots_of(set, &across_, &down_);
  // A row of cells is little work: handing it to threads costs more than it saves.
  chafa_set_n_threads(1);
}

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
  if (std::any_of(dots.begin(), dots.end(), [](uint8_t d) { return d != 0; })) {
    chafa_->ensure(set_, layout.columns);
    const int width = layout.columns * across_;
    const int image_width = layout.columns * kCellPixels;
    for (int j = 0; j < down_; ++j) {
      int py0, py1;
      dot_rows(set_, j, &py0, &py1);
      for (int x = 0; x < image_width; ++x) {
        const int i = (x / kCellPixels) * across_ + (x % kCellPixels) * across_ / kCellPixels;
        // RGBA bytes in memory order: white or black, opaque.
        const uint32_t rgba = dots[size_t(j) * size_t(width) + size_t(i)] ? 0xFFFFFFFFu : 0xFF000000u;
        for (int y = py0; y < py1; ++y) chafa_->image[size_t(y) * size_t(image_width) + size_t(x)] = rgba;
      }
    }
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(chafa_->image.data()), image_width,
                                 kCellPixels, image_width * 4);
    for (int c = 0; c < layout.columns; ++c) {
      SymbolCell& cell = cells[size_t(c)];
      cell.ch = chafa_canvas_get_char_at(chafa_->canvas, c, 0);
      // The lit dots of a cell have one colour (see dots_of_row).
      uint8_t lit = 0;
      for (int j = 0; j < down_ && !lit; ++j)
        for (int i = 0; i < across_ && !lit; ++i) lit = dots[size_t(j) * size_t(width) + size_t(c * across_ + i)];
      cell.foreground = rgb[lit];
      cell.background = rgb[0];
      // A symbol with no dot, or dots in the background's colour, is a blank; a
      // blank's foreground means nothing.
      if (!lit || cell.ch == U'\u2800' || cell.foreground == cell.background) cell.ch = U' ';
      if (cell.ch == U' ') cell.foreground = rgb[1];
      // chafa's sextants lack U+1FB3B (every dot but the upper left) and give a
      // full block for it, which would light the blank dot.
      if (set_ == SymbolSet::kSextants && cell.ch == U'\u2588' && dots[size_t(c * across_)] == 0) {
        bool rest_lit = dots[size_t(c * across_ + 1)] != 0;
        for (int j = 1; j < down_; ++j)
          for (int i = 0; i < across_; ++i) rest_lit = rest_lit && dots[size_t(j) * size_t(width) + size_t(c * across_ + i)] != 0;
        if (rest_lit) cell.ch = U'\U0001FB3B';
      }
    }
  }
  last_dots_[size_t(row)] = std::move(dots);
  std::copy(cells.begin(), cells.end(), out);
}

}  // namespace pc::terminal

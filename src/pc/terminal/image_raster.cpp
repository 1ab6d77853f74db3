// Terminal images of the raster by libchafa, band by band. Each band is an
// image of whole cell rows placed with a cursor move to its first row; kitty
// images are put under the text (z -1) and the band's old image is deleted
// first; a sixel band never reaches the terminal's last row (xterm would
// scroll), so the caller keeps that row to symbol cells.
#include "pc/terminal/image_raster.h"

#include <chafa.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/terminal/symbol_raster.h"

namespace pc::terminal {
namespace {

// chafa's escape sequences of a terminal that has the kind of image asked for.
ChafaTermInfo* term_info_for(GraphicsKind kind) {
  const char* kitty_env[] = {"TERM=xterm-kitty", nullptr};
  const char* sixel_env[] = {"TERM=mlterm", nullptr};
  const char* iterm_env[] = {"TERM_PROGRAM=iTerm.app", "TERM=xterm-256color", nullptr};
  const char** env = kind == GraphicsKind::kKitty ? kitty_env : kind == GraphicsKind::kIterm ? iterm_env : sixel_env;
  ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), const_cast<gchar**>(env));
  if (kind == GraphicsKind::kKitty && info) {
    // Under the text (z -1) and without moving the cursor (C=1).
    std::string seq = chafa_term_info_get_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1);
    const size_t at = seq.find("a=T,");
    if (at != std::string::npos) seq.insert(at + 4, "z=-1,C=1,");
    chafa_term_info_set_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1, seq.c_str(), nullptr);
  }
  return info;
}

ChafaPixelMode pixel_mode_of(GraphicsKind kind) {
  switch (kind) {
    case GraphicsKind::kKitty: return CHAFA_PIXEL_MODE_KITTY;
    case GraphicsKind::kIterm: return CHAFA_PIXEL_MODE_ITERM2;
    default: return CHAFA_PIXEL_MODE_SIXELS;
  }
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

}  // namespace

ImageRaster::ImageRaster(GraphicsKind kind) : kind_(kind) {}
ImageRaster::~ImageRaster() = default;

void ImageRaster::set_cell_pixels(int width, int height) {
  if (width == cell_width_ && height == cell_height_) return;
  cell_width_ = width;
  cell_height_ = height;
  forget();
}

void ImageRaster::forget() {
  band_hash_.clear();
  dirty_.clear();
}

void ImageRaster::mark_band_dirty(int row) {
  if (row >= 0 && size_t(row) < dirty_.size()) dirty_[size_t(row)] = true;
}

// The cell size the images are made for: the terminal's, or when it does not
// say, the raster's own cells rounded up (the terminal fits the image to them).
void ImageRaster::cell_size(const GraphLayout& layout, int* width, int* height) const {
  if (cell_width_ > 0 && cell_height_ > 0) {
    *width = cell_width_;
    *height = cell_height_;
    return;
  }
  *width = std::max(1, (layout.pixel_width + layout.columns - 1) / std::max(1, layout.columns));
  *height = std::max(1, (layout.pixel_height + layout.rows - 1) / std::max(1, layout.rows));
}

// chafa makes a sixel image a whole number of sixels (6 pixels) high: a band of
// sixels is as many cell rows as make a multiple of 6 pixels.
int ImageRaster::rows_per_band(const GraphLayout& layout) const {
  if (kind_ != GraphicsKind::kSixel) return 1;
  int width = 0, height = 0;
  cell_size(layout, &width, &height);
  int rows = 1;
  while ((rows * height) % 6 != 0) ++rows;
  return rows;
}

std::vector<uint32_t> ImageRaster::band_pixels(const Screen& s, const GraphLayout& layout, int first_row, int end_row,
                                               int* width, int* height) const {
  uint32_t rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = rgb_of_palette_entry(s.palette ? s.palette[i] : 0);
  // Source rows and columns of the band.
  int x0, y0, x1, y1;
  layout.cell_pixels(first_row, 0, &x0, &y0, &x1, &y1);
  const int src_top = y0;
  layout.cell_pixels(end_row - 1, layout.columns - 1, &x0, &y0, &x1, &y1);
  const int src_bottom = y1, src_width = layout.pixel_width;
  // The image has the pixels of its cells, so that chafa, which would smooth an
  // image of another size into them, takes it as it is.
  int cw = 0, ch = 0;
  cell_size(layout, &cw, &ch);
  *width = layout.columns * cw;
  *height = (end_row - first_row) * ch;
  const int w = *width, h = *height, src_height = src_bottom - src_top;
  std::vector<uint32_t> out(size_t(w) * size_t(h), rgb[0]);
  if (!s.pixels || w <= 0 || h <= 0 || src_height <= 0) return out;
  for (int y = 0; y < h; ++y) {
    const int sy0 = src_top + int(long(y) * src_height / h);
    const int sy1 = std::max(sy0 + 1, src_top + int(long(y + 1) * src_height / h));
    for (int x = 0; x < w; ++x) {
      const int sx0 = int(long(x) * src_width / w);
      const int sx1 = std::max(sx0 + 1, int(long(x + 1) * src_width / w));
      // The most frequent lit colour of the box (a single pixel when enlarging).
      int counts[16] = {};
      int best = 0;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const int v = s.pixels[size_t(sy) * size_t(src_width) + size_t(sx)] & 15;
          if (v && ++counts[v] > counts[best]) best = v;
        }
      out[size_t(y) * size_t(w) + size_t(x)] = rgb[best];
    }
  }
  return out;
}

std::vector<bool> ImageRaster::update(const Screen& s, const GraphLayout& layout, int image_rows, std::string* out) {
  std::vector<bool> sent(size_t(layout.rows), false);
  if (band_hash_.size() != size_t(layout.rows)) {
    band_hash_.assign(size_t(layout.rows), 0);
    dirty_.assign(size_t(layout.rows), true);
  }
  image_rows = std::min(image_rows, layout.rows);
  // Which rows changed: a hash of each row's pixels and the palette.
  std::vector<bool> changed(size_t(layout.rows), false);
  for (int row = 0; row < image_rows; ++row) {
    int x0, y0, x1, y1;
    layout.cell_pixels(row, 0, &x0, &y0, &x1, &y1);
    uint64_t h = 0xCBF29CE484222325ull;
    for (int i = 0; i < 16; ++i) h = mix(h, s.palette ? s.palette[i] : 0);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = s.pixels + size_t(y) * size_t(layout.pixel_width);
      for (int x = 0; x < layout.pixel_width; x += 8) {
        uint64_t v = 0;
        std::memcpy(&v, p + x, size_t(std::min(8, layout.pixel_width - x)));
        h = mix(h, v);
      }
    }
    changed[size_t(row)] = dirty_[size_t(row)] || band_hash_[size_t(row)] != h;
    band_hash_[size_t(row)] = h;
    dirty_[size_t(row)] = false;
  }
  // Bands of whole sixels from the top; the last, when short, reaches up into
  // the one before it rather than below the rows it may cover.
  const int band = std::min(rows_per_band(layout), std::max(1, image_rows));
  ChafaTermInfo* info = nullptr;
  for (int start = 0; start < image_rows; start += band) {
    const int first = std::max(0, std::min(start, image_rows - band)), end = first + band;
    bool any = false;
    for (int r = first; r < end; ++r) any = any || changed[size_t(r)];
    if (!any) continue;
    for (int r = first; r < end; ++r) sent[size_t(r)] = true;

    int w = 0, hgt = 0;
    std::vector<uint32_t> rgb = band_pixels(s, layout, first, end, &w, &hgt);
    std::vector<uint32_t> rgba(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
      rgba[i] = (rgb[i] >> 16 & 0xFF) | (rgb[i] & 0xFF00) | (rgb[i] & 0xFF) << 16 | 0xFF000000u;
    if (!info) info = term_info_for(kind_);
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, layout.columns, band);
    int cw = 0, ch = 0;
    cell_size(layout, &cw, &ch);
    chafa_canvas_config_set_cell_geometry(config, cw, ch);
    chafa_canvas_config_set_pixel_mode(config, pixel_mode_of(kind_));
    // Sixels in the fixed 240 colours: chafa's own palette for an image is made
    // from a sample of its pixels, which misses lines one pixel wide.
    chafa_canvas_config_set_canvas_mode(
        config, kind_ == GraphicsKind::kSixel ? CHAFA_CANVAS_MODE_INDEXED_240 : CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(rgba.data()),
                                 w, hgt, w * 4);
    GString* image = chafa_canvas_print(canvas, info);
    char move[64];
    if (kind_ == GraphicsKind::kKitty) {
      // The band's old image goes first, its data too.
      for (int r = first; r < end; ++r) {
        std::snprintf(move, sizeof move, "\x1B_Ga=d,d=Y,y=%d\x1B\\", layout.top + r + 1);
        *out += move;
      }
    }
    std::snprintf(move, sizeof move, "\x1B[%d;%dH", layout.top + first + 1, layout.left + 1);
    *out += move;
    out->append(image->str, image->len);
    g_string_free(image, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
  }
  if (info) chafa_term_info_unref(info);
  return sent;
}

}  // namespace pc::terminal

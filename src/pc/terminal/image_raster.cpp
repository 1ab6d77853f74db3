// Terminal images of the raster, band by band: sixels by libchafa, kitty
// images as zlib-compressed RGB, iTerm2 images as PNG with a palette. Each band
// is an image of whole cell rows placed with a cursor move to its first row;
// kitty images are put under the text (z -1) and the band's old image is
// deleted first; a sixel band never reaches the terminal's last row (xterm
// would scroll), so the caller keeps that row to symbol cells.
#include "pc/terminal/image_raster.h"

#include <chafa.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/terminal/symbol_raster.h"

namespace pc::terminal {
namespace {

// A terminal whose sixels chafa knows, for its escape sequences.
const char* kSixelTerminal[] = {"TERM=mlterm", nullptr};

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull; }

std::string base64(const uint8_t* data, size_t size) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < size ? uint32_t(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? uint32_t(data[i + 2]) : 0);
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < size ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < size ? kDigits[v & 63] : '=';
  }
  return out;
}

// A kitty image of RGB pixels, compressed by zlib (o=z), sent in the chunks of
// at most 4096 bytes the protocol asks for; no reply wanted (q=2).
bool append_kitty_image(const std::vector<uint32_t>& rgb, int width, int height, int columns, int rows,
                        std::string* out) {
  std::vector<uint8_t> bytes(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    bytes[3 * i] = uint8_t(rgb[i] >> 16);
    bytes[3 * i + 1] = uint8_t(rgb[i] >> 8);
    bytes[3 * i + 2] = uint8_t(rgb[i]);
  }
  uLongf packed_size = compressBound(uLong(bytes.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, bytes.data(), uLong(bytes.size()), 6) != Z_OK) return false;
  const std::string data = base64(packed.data(), packed_size);
  constexpr size_t kChunk = 4096;
  size_t at = 0;
  do {
    const size_t n = std::min(kChunk, data.size() - at);
    const int more = at + n < data.size() ? 1 : 0;
    char head[128];
    if (at == 0)
      std::snprintf(head, sizeof head, "\x1B_Ga=T,f=24,o=z,s=%d,v=%d,c=%d,r=%d,z=-1,C=1,q=2,m=%d;", width, height,
                    columns, rows, more);
    else
      std::snprintf(head, sizeof head, "\x1B_Gm=%d;", more);
    *out += head;
    out->append(data, at, n);
    *out += "\x1B\\";
    at += n;
  } while (at < data.size());
  return true;
}

// An iTerm2 image: a PNG with a palette of the band's colours (16 at most),
// stretched over its cells.
bool append_iterm_image(const std::vector<uint32_t>& rgb, int width, int height, int columns, int rows,
                        std::string* out) {
  uint32_t colours[16];
  int count = 0;
  std::vector<uint8_t> indices(rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) {
    int k = 0;
    while (k < count && colours[k] != rgb[i]) ++k;
    if (k == count) {
      if (count == 16) return false;
      colours[count++] = rgb[i];
    }
    indices[i] = uint8_t(k);
  }
  uint8_t colormap[16 * 3];
  for (int k = 0; k < count; ++k) {
    colormap[3 * k] = uint8_t(colours[k] >> 16);
    colormap[3 * k + 1] = uint8_t(colours[k] >> 8);
    colormap[3 * k + 2] = uint8_t(colours[k]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = png_uint_32(count);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colormap)) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> png(size);
  const bool ok = png_image_write_to_memory(&image, png.data(), &size, 0, indices.data(), 0, colormap) != 0;
  png_image_free(&image);
  if (!ok) return false;
  char head[128];
  std::snprintf(head, sizeof head, "\x1B]1337;File=inline=1;size=%zu;width=%d;height=%d;preserveAspectRatio=0:",
                size_t(size), columns, rows);
  *out += head;
  *out += base64(png.data(), size);
  *out += "\a";
  return true;
}

}  // namespace

ImageRaster::ImageRaster(GraphicsKind kind, bool two_colours) : kind_(kind), two_colours_(two_colours) {
  // A band of a few cell rows is little work: handing it to threads costs more than it saves.
  chafa_set_n_threads(1);
}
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
  if (two_colours_)
    for (int i = 0; i < 16; ++i) rgb[i] = i ? 0xFFFFFFu : 0x000000u;  // lit white on black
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
    char move[64];
    if (kind_ == GraphicsKind::kKitty) {
      // The band's old image goes first, its data too.
      for (int r = first; r < end; ++r) {
        std::snprintf(move, sizeof move, "\x1B_Ga=d,d=Y,y=%d,q=2\x1B\\", layout.top + r + 1);
        *out += move;
      }
    }
    std::snprintf(move, sizeof move, "\x1B[%d;%dH", layout.top + first + 1, layout.left + 1);
    *out += move;
    if (kind_ == GraphicsKind::kKitty) {
      append_kitty_image(rgb, w, hgt, layout.columns, band, out);
      continue;
    }
    if (kind_ == GraphicsKind::kIterm) {
      append_iterm_image(rgb, w, hgt, layout.columns, band, out);
      continue;
    }
    std::vector<uint32_t> rgba(rgb.size());
    for (size_t i = 0; i < rgb.size(); ++i)
      rgba[i] = (rgb[i] >> 16 & 0xFF) | (rgb[i] & 0xFF00) | (rgb[i] & 0xFF) << 16 | 0xFF000000u;
    if (!info) info = chafa_term_db_detect(chafa_term_db_get_default(), const_cast<gchar**>(kSixelTerminal));
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, layout.columns, band);
    int cw = 0, ch = 0;
    cell_size(layout, &cw, &ch);
    chafa_canvas_config_set_cell_geometry(config, cw, ch);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    // Sixels in the fixed 240 colours: chafa's own palette for an image is made
    // from a sample of its pixels, which misses lines one pixel wide.
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_INDEXED_240);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, reinterpret_cast<const guint8*>(rgba.data()),
                                 w, hgt, w * 4);
    GString* image = chafa_canvas_print(canvas, info);
    out->append(image->str, image->len);
    g_string_free(image, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
  }
  if (info) chafa_term_info_unref(info);
  return sent;
}

}  // namespace pc::terminal

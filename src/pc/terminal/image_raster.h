// The raster of a graphics screen as terminal images (sixels by libchafa,
// kitty images compressed by zlib, iTerm2 images as PNG). The layout's area is cut into bands of whole cell rows;
// a band is sent again only when its pixels or the palette changed. Pixels are
// scaled to the terminal's cell size: nearest pixel when enlarging, and when
// shrinking the most frequent lit colour of each box, so thin lines stay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/terminal/graph_layout.h"
#include "pc/terminal/graphics_choice.h"

namespace pc::terminal {

class ImageRaster {
 public:
  // `two_colours`: lit pixels white on black, for a terminal told to show no colours.
  explicit ImageRaster(GraphicsKind kind, bool two_colours = false);
  ~ImageRaster();
  ImageRaster(const ImageRaster&) = delete;
  ImageRaster& operator=(const ImageRaster&) = delete;

  // The terminal's cell size in pixels (from the window size report). Images
  // are drawn at it; without one, at the raster's own cells rounded up.
  void set_cell_pixels(int width, int height);
  // Appends the images of the bands (of the rows above `image_rows`) that
  // changed; returns, per terminal row of the layout, whether its band was sent.
  std::vector<bool> update(const Screen& screen, const GraphLayout& layout, int image_rows, std::string* out);
  void mark_band_dirty(int row);
  void forget();

  // The pixels (0xRRGGBB) of the image of terminal rows [first_row, end_row), as sent.
  std::vector<uint32_t> band_pixels(const Screen& screen, const GraphLayout& layout, int first_row, int end_row,
                                    int* width, int* height) const;
  int rows_per_band(const GraphLayout& layout) const;
  void cell_size(const GraphLayout& layout, int* width, int* height) const;

 private:
  GraphicsKind kind_;
  bool two_colours_;
  int cell_width_ = 0, cell_height_ = 0;
  std::vector<uint64_t> band_hash_;  // per band: a hash of its pixels and palette
  std::vector<bool> dirty_;
};

}  // namespace pc::terminal

// The kept copy of a backend's last screen.
#include "pc/screen_copy.h"

#include <cstring>

namespace pc {

// Deep-copies a shown screen into buffers of its own and later compares another screen with them.
// The struct is copied whole first, which brings the plain fields along, and the pointers are then
// turned to the vectors, or to null in a text mode. The comparison relies on those vectors' sizes.
void ScreenCopy::take(const Screen& screen) {
  screen_ = screen;
  cells_.assign(screen.cells, screen.cells + size_t(screen.columns) * size_t(screen.rows));
  screen_.cells = cells_.data();
  if (screen.pixels) {
    pixels_.assign(screen.pixels, screen.pixels + size_t(screen.pixel_width) * size_t(screen.pixel_height));
    std::memcpy(palette_, screen.palette, sizeof palette_);
    screen_.pixels = pixels_.data();
    screen_.palette = palette_;
    screen_.text_layer = screen_.cells;
    // A null anchor pointer copies an empty range, whatever the count says; the kept count comes
    // from the vector.
    anchors_.assign(screen.anchors, screen.anchors + (screen.anchors ? screen.anchor_count : 0));
    screen_.anchors = anchors_.data();
    screen_.anchor_count = int(anchors_.size());
    if (screen.page_cells) page_cells_.assign(screen.page_cells, screen.page_cells + cells_.size());
    else page_cells_.clear();
    screen_.page_cells = page_cells_.empty() ? nullptr : page_cells_.data();
  } else {
    page_cells_.clear();
    screen_.page_cells = nullptr;
    anchors_.clear();
    screen_.anchors = nullptr;
    screen_.anchor_count = 0;
    pixels_.clear();
    screen_.pixels = nullptr;
    screen_.palette = nullptr;
    screen_.text_layer = nullptr;
  }
}

bool ScreenCopy::same_contents(const Screen& screen) const {
  // Sizes are checked before memcmp so that it stays inside both buffers. Just the product counts:
  // 80 x 25 and 40 x 50 both make 2000 cells.
  if (size_t(screen.columns) * size_t(screen.rows) != cells_.size()) return false;
  if (std::memcmp(screen.cells, cells_.data(), cells_.size() * sizeof(Cell)) != 0) return false;
  if ((screen.pixels == nullptr) != (screen_.pixels == nullptr)) return false;
  if (!screen.pixels) return true;
  // The same characters may stand in the layer or on the page over it.
  if ((screen.page_cells == nullptr) != page_cells_.empty()) return false;
  if (screen.page_cells && std::memcmp(screen.page_cells, page_cells_.data(), page_cells_.size()) != 0) return false;
  if (size_t(screen.pixel_width) * size_t(screen.pixel_height) != pixels_.size()) return false;
  return std::memcmp(screen.pixels, pixels_.data(), pixels_.size()) == 0 &&
         std::memcmp(screen.palette, palette_, sizeof palette_) == 0;
}

}  // namespace pc

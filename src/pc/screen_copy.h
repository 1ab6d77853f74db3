// A copy of what a backend was shown, with buffers of its own: the PC's pages
// and raster change (or go away) before the next draw, and a backend draws
// only what changed since the copy.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/backend.h"

namespace pc {

class ScreenCopy {
 public:
  // Keeps `screen`: its cells, and in a graphics mode its raster and palette.
  void take(const Screen& screen);
  // The kept screen; its pointers lead into this copy.
  const Screen& screen() const { return screen_; }
  const std::vector<Cell>& cells() const { return cells_; }
  // Whether `screen` shows the same cells, raster and palette as the copy (the
  // other fields are the caller's to compare).
  bool same_contents(const Screen& screen) const;

 private:
  Screen screen_{};
  std::vector<Cell> cells_;
  std::vector<uint8_t> pixels_;
  std::vector<TextAnchor> anchors_;
  std::vector<uint8_t> page_cells_;  // empty: the page writes none
  uint32_t palette_[16] = {};
};

}  // namespace pc

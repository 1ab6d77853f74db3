// PNG files of pictures (libpng): 8-bit RGB, written and read back. Pixels are
// 0xRRGGBB, row by row from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // width x height, 0xRRGGBB
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// False (with errno or a reason kept by libpng unsaid) when the file cannot be written.
bool write_png(const std::string& path, const Picture& picture);
// False when the file is missing or no PNG; any PNG is read as 8-bit RGB.
bool read_png(const std::string& path, Picture* picture);

}  // namespace pc

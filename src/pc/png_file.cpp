// PNG through libpng's simplified interface, which handles the format's details
// (colour types, bit depths, interlace) on reading.
#include "pc/png_file.h"

#include <png.h>

#include <cstring>

namespace pc {

// Moves pictures between 0xRRGGBB words and libpng's byte rows: pixel i takes bytes 3i to 3i + 2,
// red first, so 0x123456 is stored as 12, 34, 56 hex. Writing refuses a picture whose pixel count
// differs from width x height.
bool write_png(const std::string& path, const Picture& p) {
  if (p.width <= 0 || p.height <= 0 || p.pixels.size() != size_t(p.width) * size_t(p.height)) return false;
  std::vector<uint8_t> rgb(p.pixels.size() * 3);
  for (size_t i = 0; i < p.pixels.size(); ++i) {
    rgb[3 * i] = uint8_t(p.pixels[i] >> 16);
    rgb[3 * i + 1] = uint8_t(p.pixels[i] >> 8);
    rgb[3 * i + 2] = uint8_t(p.pixels[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(p.width);
  image.height = png_uint_32(p.height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok != 0;
}

bool read_png(const std::string& path, Picture* p) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set after the begin call, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Without a background colour, libpng composes transparent pixels onto the zeroed buffer, hence
  // onto black.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // Reached only after full decoding, so a failed read leaves *p untouched.
  p->width = int(image.width);
  p->height = int(image.height);
  p->pixels.resize(size_t(p->width) * size_t(p->height));
  for (size_t i = 0; i < p->pixels.size(); ++i)
    p->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

}  // namespace pc

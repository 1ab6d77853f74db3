// The PC screen as a picture: a text mode drawn with the code page 437 font in
// cells of 8 x 16 pixels in the adapter's sixteen colours; a graphics mode as its
// raster at its own size in its palette, with the text layer drawn in the font
// of its cell height (8, 14 or 16) in the text's palette colour over entry 0.
#pragma once

#include <string>

#include "pc/backend.h"
#include "pc/png_file.h"

namespace pc {

Picture picture_of_screen(const Screen& screen);

// The 0xRRGGBB colour of the adapter's standard colour 0..15.
uint32_t standard_rgb(int colour);

}  // namespace pc

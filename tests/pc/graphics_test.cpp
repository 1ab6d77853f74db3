// The graphics facility: the mode table, lines (Bresenham, styles, exclusive-or),
// clipping, images, the palette, and the text layer's window, position, output,
// scrolling, wrapping and clearing.
#include "pc/graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;

// Puts each test in mode 18 with 30 text rows: 640 x 480 pixels and 80 columns, so a cell is 8 x
// 16 pixels, and the literal coordinates in the tests rest on that. The library's state is reached
// through free functions and outlives a test, so TearDown resets it lest a mode, clip region or
// window leak into the next one.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::start_headless("");
    ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  }
  void TearDown() override { pc::reset(); }

  // Scans the whole surface by the current mode's size, so it also serves after a mode change. Any
  // colour but 0 counts as lit; the colours are dropped, so tests that care about them read
  // g_pixel or surface().
  static std::set<Pixel> lit_pixels() {
    std::set<Pixel> lit;
    pc::GraphicsConfig config = pc::g_config();
    for (int y = 0; y < config.height; ++y)
      for (int x = 0; x < config.width; ++x)
        if (pc::g_pixel(x, y)) lit.insert({x, y});
    return lit;
  }
  // Copies the raster, one byte a pixel and rows without gaps, so pixel (x, y) is at y * width +
  // x. It must be a copy, because the tests draw on and then compare with the earlier state.
  static std::vector<uint8_t> surface() {
    pc::GraphicsConfig config = pc::g_config();
    const uint8_t* p = pc::g_pixels();
    return std::vector<uint8_t>(p, p + size_t(config.width) * size_t(config.height));
  }
  // The text of one screen row (1-based) of the text layer; cells without text read '.'.
  static std::string layer_row(int row) {
    pc::GraphicsConfig config = pc::g_config();
    std::string text;
    for (int c = 0; c < config.text_columns; ++c) {
      // Row 6 of 80 columns begins at cell (6 - 1) * 80 = 400. The row is not checked, so callers
      // keep to 1..text_rows. A zero byte becomes '.', while a written blank stays ' ', which lets
      // a test tell the two apart.
      uint8_t ch = pc::g_text_layer()[(row - 1) * config.text_columns + c].ch;
      text += ch ? char(ch) : '.';
    }
    return text;
  }
  static void line(int x1, int y1, int x2, int y2) {
    pc::g_move_to(x1, y1);
    pc::g_line_to(x2, y2);
  }
};

// A row count of -1 asks for the most rows the mode has, 60 in mode 18, and mode -3 ends up as
// mode 18. For refused pairs the sizes are 0 and are not compared.
struct ModeCase {
  int mode, rows;
  bool accepted;
  int width, height, text_rows, colours;
};

TEST(GraphicsModes, OfferTheirResolutionsAndTextRows) {
  const ModeCase cases[] = {
      {6, 25, true, 640, 200, 25, 2},    {6, -1, true, 640, 200, 25, 2},
      {16, 25, true, 640, 350, 25, 16},  {16, -1, true, 640, 350, 25, 16},
      {18, 30, true, 640, 480, 30, 16},  {18, 60, true, 640, 480, 60, 16},
      {18, -1, true, 640, 480, 60, 16},  {-3, -1, true, 640, 480, 60, 16},
      {-3, 30, true, 640, 480, 30, 16},  {6, 60, false, 0, 0, 0, 0},
      {16, 30, false, 0, 0, 0, 0},       {18, 25, false, 0, 0, 0, 0},
      {13, -1, false, 0, 0, 0, 0},       {3, 25, false, 0, 0, 0, 0},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " rows " << c.rows);
    pc::start_headless("");
    pc::set_video_mode(3);
    int result = pc::g_set_mode_rows(c.mode, c.rows);
    EXPECT_EQ(result != 0, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(pc::video_mode(), 3);
      EXPECT_FALSE(pc::g_in_graphics_mode());
      continue;
    }
    pc::GraphicsConfig config = pc::g_config();
    EXPECT_EQ(pc::video_mode(), c.mode == -3 ? 18 : c.mode);
    EXPECT_TRUE(pc::g_in_graphics_mode());
    EXPECT_EQ(config.width, c.width);
    EXPECT_EQ(config.height, c.height);
    EXPECT_EQ(config.text_columns, 80);
    EXPECT_EQ(config.text_rows, c.text_rows);
    EXPECT_EQ(config.colours, c.colours);
    EXPECT_EQ(config.pages, 1);
    pc::g_set_mode(pc::kModeAtStart);
    EXPECT_EQ(pc::video_mode(), 3);
    EXPECT_FALSE(pc::g_in_graphics_mode());
    EXPECT_EQ(pc::g_pixels(), nullptr);
  }
  pc::reset();
}

// Moves the settings away from their defaults, then sets the same mode again: even a switch to the
// mode in force has to clear pixels and text and restore colour, style, write mode and window.
TEST_F(Graphics, ModeSwitchStartsFromAClearSurfaceAndDefaults) {
  pc::g_drawing_colour(3);
  pc::g_set_line_style(0x00FF);
  pc::g_set_write_mode(pc::kWriteXor);
  line(0, 0, 100, 100);
  pc::g_text_window(3, 3, 5, 5);
  pc::g_text_output("x");
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(layer_row(3), std::string(80, '.'));
  EXPECT_EQ(pc::g_line_style(), 0xFFFF);
  EXPECT_EQ(pc::g_write_mode(), pc::kWriteReplace);
  // Colour 15 solid, replacing; the text window is the whole screen again.
  line(0, 0, 0, 0);
  EXPECT_EQ(pc::g_pixel(0, 0), 15);
  pc::g_set_text_position(30, 80);
  pc::g_text_output("z");
  EXPECT_EQ(layer_row(30).back(), 'z');
}

// The pixels of the line, the major axis stepping by one and the minor axis
// rounded to the nearest pixel of the ideal line (cases chosen without halves).
std::set<Pixel> ideal_line(int x1, int y1, int x2, int y2) {
  // From (2, 3) to (9, 6) there are 7 steps along x; at step 1 y is 3 + 3/7 = 3.43 and gives 3, at
  // step 2 it is 3.86 and gives 4.
  std::set<Pixel> pixels;
  const int dx = x2 - x1, dy = y2 - y1;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  for (int i = 0; i <= steps; ++i) {
    // A line from a point to itself has no steps; t is then 0 rather than 0 / 0, and the loop's
    // single pass gives that one point.
    double t = steps == 0 ? 0.0 : double(i) / steps;
    pixels.insert({int(std::lround(x1 + t * dx)), int(std::lround(y1 + t * dy))});
  }
  return pixels;
}

TEST_F(Graphics, LinesLightTheNearestPixelsAndEndAtTheirEnd) {
  // The longer side of each line is odd or 0, which rules out a minor coordinate of exactly one
  // half, where the library's rounding could differ from lround's. New cases need to keep to this.
  const int lines[][4] = {
      {2, 3, 9, 6},     {9, 6, 2, 3},    {0, 0, 3, 9},      {20, 10, 13, 15},
      {5, 5, 5, 0},     {10, 2, 3, 2},   {7, 7, 7, 7},      {100, 50, 321, 133},
      {639, 479, 0, 0}, {30, 40, 65, 5},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " - " << l[2] << "," << l[3]);
    pc::g_clear(0);
    line(l[0], l[1], l[2], l[3]);
    EXPECT_EQ(lit_pixels(), ideal_line(l[0], l[1], l[2], l[3]));
    int x, y;
    pc::g_current_position(&x, &y);
    EXPECT_EQ(x, l[2]);
    EXPECT_EQ(y, l[3]);
  }
}

TEST_F(Graphics, LineStyleRepeatsAlongEachLineFromItsStart) {
  const uint16_t styles[] = {0xAAAA, 0xF0F0, 0x8001, 0x0000, 0xFFFF, 0x1234};
  for (uint16_t style : styles) {
    SCOPED_TRACE(testing::Message() << std::hex << style);
    pc::g_clear(0);
    pc::g_set_line_style(style);
    EXPECT_EQ(pc::g_line_style(), style);
    line(0, 10, 39, 10);
    line(0, 20, 0, 59);  // a second line starts the pattern again
    for (int i = 0; i < 40; ++i) {
      // Bit 15 belongs to the first pixel and the pattern repeats after 16: 0x8001 lights pixels
      // 0, 15, 16, 31 and 32. The first line stops half-way through the pattern, after 40 = 2 * 16
      // + 8 pixels, so a pattern that ran on would leave (0, 20) dark for that style.
      bool on = style & (0x8000 >> (i % 16));
      EXPECT_EQ(pc::g_pixel(i, 10) != 0, on) << "x " << i;
      EXPECT_EQ(pc::g_pixel(0, 20 + i) != 0, on) << "y " << 20 + i;
    }
  }
}

TEST_F(Graphics, ExclusiveOrLinesDrawnTwiceRestoreTheScreen) {
  // A background with every colour, then lines in exclusive-or over it.
  for (int y = 0; y < 480; y += 3) {
    // 3 and 16 have no common factor, so y % 16 runs through all sixteen colours, 0 included.
    pc::g_drawing_colour(y % 16);
    line(0, y, 639, y);
  }
  const std::vector<uint8_t> before = surface();
  pc::g_set_write_mode(pc::kWriteXor);
  EXPECT_EQ(pc::g_write_mode(), pc::kWriteXor);
  const int lines[][4] = {{0, 0, 639, 479}, {10, 300, 600, 12}, {320, 0, 320, 479}, {5, 9, 5, 9}};
  for (const auto& l : lines) {
    pc::g_drawing_colour(5);
    pc::g_set_line_style(0xF3F3);
    line(l[0], l[1], l[2], l[3]);
    // One pass changes each lit pixel to old ^ 5.
    int x = l[0], y = l[1];
    EXPECT_EQ(pc::g_pixel(x, y), before[size_t(y) * 640 + size_t(x)] ^ 5);
    // The second pass restores the raster only if it hits the very same pixels, which needs the
    // style to start afresh on each line; then old ^ 5 ^ 5 is old.
    line(l[0], l[1], l[2], l[3]);
    EXPECT_TRUE(surface() == before) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
  }
}

TEST_F(Graphics, NothingIsDrawnOutsideTheClipRegion) {
  struct ClipCase {
    int x1, y1, x2, y2;
  };
  const ClipCase clips[] = {{10, 10, 20, 20}, {20, 20, 10, 10}, {-50, -50, 5, 700}, {600, 400, 900, 900}};
  for (const ClipCase& c : clips) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
    pc::g_clip_region(0, 0, 639, 479);
    pc::g_clear(0);
    pc::g_clip_region(c.x1, c.y1, c.x2, c.y2);
    line(-1000, -700, 2000, 1500);
    line(0, 15, 639, 15);
    line(15, 479, 15, 0);
    for (int y = -5; y < 485; y += 7)
      for (int x = -5; x < 645; x += 7) pc::g_set_pixel(x, y);
    // Orders the corners and cuts them to the screen: (-50, -50)-(5, 700) becomes x 0 to 5 and y 0
    // to 479.
    const int left = std::max(0, std::min(c.x1, c.x2)), right = std::min(639, std::max(c.x1, c.x2));
    const int top = std::max(0, std::min(c.y1, c.y2)), bottom = std::min(479, std::max(c.y1, c.y2));
    std::set<Pixel> lit = lit_pixels();
    // Without this check, a region that swallowed everything would pass the loop below.
    EXPECT_FALSE(lit.empty());
    for (const Pixel& p : lit) {
      EXPECT_TRUE(p.first >= left && p.first <= right && p.second >= top && p.second <= bottom)
          << p.first << "," << p.second;
    }
    // Inside the region the line is drawn.
    if (top <= 15 && bottom >= 15) {
      for (int x = left; x <= right; ++x) EXPECT_NE(pc::g_pixel(x, 15), 0) << x;
    }
  }
}

TEST_F(Graphics, ImagesCopyAndExclusiveOrPutsTwiceRestore) {
  // A small picture: a cross of colour 1 in a box of colour 9 at (40, 50)-(56, 66).
  pc::g_drawing_colour(9);
  line(40, 50, 56, 50);
  line(56, 50, 56, 66);
  pc::g_drawing_colour(1);
  line(48, 50, 48, 66);
  line(40, 58, 56, 58);
  const size_t size = pc::g_image_size(40, 50, 56, 66);
  EXPECT_GE(size, size_t(17 * 17));
  EXPECT_EQ(pc::g_image_size(56, 66, 40, 50), size);
  std::vector<uint8_t> image(size);
  pc::g_capture_image(40, 50, 56, 66, image.data());

  // Replace: the picture appears elsewhere pixel for pixel.
  pc::g_put_image(300, 200, image.data(), 0);
  for (int dy = 0; dy <= 16; ++dy)
    for (int dx = 0; dx <= 16; ++dx)
      ASSERT_EQ(pc::g_pixel(300 + dx, 200 + dy), pc::g_pixel(40 + dx, 50 + dy)) << dx << "," << dy;

  // Exclusive-or twice restores, also where the image overlaps others or leaves the screen.
  const std::vector<uint8_t> before = surface();
  // In turn these overlap the original picture, cover the copy, cross the right and bottom edges,
  // cross the left and top edges, and lie wholly off the screen, where x ends at -100 + 16 = -84.
  const Pixel places[] = {{44, 55}, {300, 200}, {630, 470}, {-8, -8}, {-100, 100}};
  for (const Pixel& at : places) {
    pc::g_put_image(at.first, at.second, image.data(), pc::kWriteXor);
    // Offset (8, 8) is where the cross's two lines of colour 1 meet, hence old ^ 1. Places with a
    // negative corner skip this check and have the restore check alone.
    if (at.first >= 0 && at.second >= 0 && at.first + 8 < 640 && at.second + 8 < 480) {
      const size_t centre = size_t(at.second + 8) * 640 + size_t(at.first + 8);
      EXPECT_EQ(pc::g_pixel(at.first + 8, at.second + 8), before[centre] ^ 1);
    }
    pc::g_put_image(at.first, at.second, image.data(), pc::kWriteXor);
    EXPECT_TRUE(surface() == before) << at.first << "," << at.second;
  }
  // Puts honour the clip region.
  pc::g_clip_region(0, 0, 305, 479);
  // The copy put at (300, 200) reaches x = 316, so the check below holds only if the clear also
  // wipes pixels outside the clip region.
  pc::g_clear(0);
  pc::g_put_image(300, 200, image.data(), 0);
  for (const Pixel& p : lit_pixels()) EXPECT_LE(p.first, 305);
  EXPECT_NE(pc::g_pixel(300, 200), 0);
}

TEST_F(Graphics, PaletteEntriesAreRemappedOneOrAllAtOnce) {
  // The adapter's standard colours at a mode switch.
  EXPECT_EQ(pc::g_palette(0), 0x000000u);
  // Blue sits in the high component, green in the middle and red in the lowest: colour 1 is blue,
  // colour 4 is red.
  EXPECT_EQ(pc::g_palette(1), 0x2A0000u);
  EXPECT_EQ(pc::g_palette(4), 0x00002Au);
  EXPECT_EQ(pc::g_palette(15), 0x3F3F3Fu);
  uint32_t values[16];
  for (int i = 0; i < 16; ++i) values[i] = uint32_t(i) * 0x010203u;
  pc::g_remap_all_palette(values);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pc::g_palette(i), values[i]) << i;
  pc::g_remap_palette(7, 0x3F0011);
  EXPECT_EQ(pc::g_palette(7), 0x3F0011u);
  EXPECT_EQ(pc::g_palette(6), values[6]);
  EXPECT_EQ(pc::g_palette_entries()[7], 0x3F0011u);
  // Components keep their six bits; out-of-range indices change nothing.
  pc::g_remap_palette(2, 0xFFFFFFFF);
  EXPECT_EQ(pc::g_palette(2), 0x3F3F3Fu);
  // 0x111111 is none of the values in the table, so finding it would show that a bad index had
  // been written through.
  pc::g_remap_palette(16, 0x111111);
  pc::g_remap_palette(-1, 0x111111);
  for (int i = 0; i < 16; ++i) EXPECT_NE(pc::g_palette(i), 0x111111u) << i;
}

// A 2-colour mode draws every colour but 0 as its one foreground colour, in
// lines, pixels, text and images alike; 16 colours keep the colour's index.
TEST_F(Graphics, TwoColourModeDrawsEveryColourButZeroAsColourOne) {
  struct ColourCase {
    int mode;
    int colour;
    uint8_t value;
  } cases[] = {
      {6, 0, 0},   {6, 1, 1},   {6, 2, 1},  {6, 3, 1},  {6, 15, 1},
      {16, 0, 0},  {16, 2, 2},  {16, 3, 3}, {16, 15, 15}, {18, 2, 2}, {18, 12, 12},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", colour " << c.colour);
    ASSERT_NE(pc::g_set_mode_rows(c.mode, -1), 0);
    pc::g_drawing_colour(c.colour);
    line(0, 0, 9, 0);
    pc::g_set_pixel(20, 0);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pc::g_pixel(x, 0), c.value);
    EXPECT_EQ(pc::g_pixel(20, 0), c.value);
    pc::g_text_colour(c.colour);
    pc::g_set_text_position(3, 1);
    pc::g_text_output("A");
    // Row 3, column 1 is cell (3 - 1) * 80. The layer holds the colour after mapping, so text in
    // colour 15 has attribute 1 in mode 6.
    EXPECT_EQ(pc::g_text_layer()[2 * 80].attr, c.value);
    // An image of colour-15 pixels put back in replace mode.
    pc::g_drawing_colour(15);
    line(0, 1, 3, 1);
    std::vector<uint8_t> image(pc::g_image_size(0, 1, 3, 1));
    pc::g_capture_image(0, 1, 3, 1, image.data());
    // Writes the raw colour into the image from the fifth byte on; the first four stay as
    // captured. A capture in mode 6 holds only pixels of 0 and 1, so without this the put's own
    // mapping of larger values would go untested.
    for (size_t i = 4; i < image.size(); ++i) image[i] = static_cast<uint8_t>(c.colour);
    pc::g_put_image(0, 2, image.data(), 0);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(pc::g_pixel(x, 2), c.value);
  }
  ASSERT_NE(pc::g_set_mode_rows(6, 25), 0);
  EXPECT_EQ(pc::g_palette(1), 0x3F3F3Fu);  // the foreground shows white
  // Exclusive-or in colour 2 lights the pixel and takes it away again.
  pc::g_set_write_mode(pc::kWriteXor);
  pc::g_drawing_colour(2);
  pc::g_set_pixel(5, 5);
  EXPECT_EQ(pc::g_pixel(5, 5), 1);
  pc::g_set_pixel(5, 5);
  EXPECT_EQ(pc::g_pixel(5, 5), 0);
}

TEST_F(Graphics, TextGoesToTheWindowAtThePosition) {
  pc::g_text_colour(12);
  // The window is given as top, left, bottom, right on the screen, and setting it moves the
  // position to its first cell. Positions count from 1 inside it, so (2, 3) is screen row 6 and
  // column 12, index 11 in the row.
  pc::g_text_window(5, 10, 7, 20);
  int row, column;
  pc::g_text_position(&row, &column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 1);
  pc::g_set_text_position(2, 3);
  pc::g_text_output("AB");
  pc::g_text_position(&row, &column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(layer_row(6).substr(9, 11), "..AB.......");
  EXPECT_EQ(pc::g_text_layer()[5 * 80 + 11].attr, 12);
  // '\b' steps back, so "\b \b" blanks the last character.
  pc::g_text_output("\b \b");
  // The blank overwrites 'B' and the last '\b' steps back over it, so the cell holds a written
  // space and not the '.' of an untouched one.
  EXPECT_EQ(layer_row(6).substr(9, 11), "..A .......");
  pc::g_text_position(&row, &column);
  EXPECT_EQ(column, 4);
}

TEST_F(Graphics, ARowBelowTheWindowIsItsLastRowWithoutScrolling) {
  pc::g_text_window(5, 1, 7, 80);
  pc::g_text_output("one\ntwo\nthree");
  pc::g_set_text_position(9, 1);
  int row, column;
  pc::g_text_position(&row, &column);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 1);
  pc::g_text_output("THR");
  EXPECT_EQ(layer_row(5).substr(0, 4), "one.");
  EXPECT_EQ(layer_row(6).substr(0, 4), "two.");
  EXPECT_EQ(layer_row(7).substr(0, 6), "THRee.");
}

TEST_F(Graphics, NewLineAtTheBottomScrollsTheWindowOnly) {
  // Cells are 8 x 16 pixels at 30 rows; the window covers rows 5 to 7, columns 11 to 30.
  pc::g_text_window(5, 11, 7, 30);
  pc::g_text_output("1\n2\n3");
  pc::g_drawing_colour(4);
  line(80, 5 * 16 + 3, 239, 5 * 16 + 3);  // through screen row 6, inside and outside the window
  // Opens the window to the whole screen to put "left" beside the small one in row 5; changing the
  // window moves no text.
  pc::g_text_window(1, 1, 30, 80);
  pc::g_set_text_position(5, 1);
  pc::g_text_output("left");
  pc::g_text_window(5, 11, 7, 30);
  pc::g_set_text_position(3, 2);
  pc::g_text_output("\n4");
  EXPECT_EQ(layer_row(5).substr(0, 12), "left......2.");
  EXPECT_EQ(layer_row(6).substr(10, 2), "3.");
  EXPECT_EQ(layer_row(7).substr(10, 2), "4.");
  // The window's pixels moved up one cell; those outside it stayed.
  for (int x = 80; x < 240; ++x) {
    // The line at pixel row 5 * 16 + 3 = 83 has moved up by the cell height of 16 to row 67, and
    // row 83 now shows the blank row from below.
    EXPECT_EQ(pc::g_pixel(x, 4 * 16 + 3), 4) << x;
    EXPECT_EQ(pc::g_pixel(x, 5 * 16 + 3), 0) << x;
  }
  line(0, 5 * 16 + 3, 79, 5 * 16 + 3);
  // The position is on the window's last row, so this newline scrolls again; x = 79 is the last
  // pixel before the window's left edge at 80.
  pc::g_text_output("\n");
  EXPECT_EQ(pc::g_pixel(79, 5 * 16 + 3), 4);  // left of the window: untouched by the scroll
}

TEST_F(Graphics, WrapOffCutsTextAtTheRightEdge) {
  struct WrapCase {
    bool wrap;
    const char* row1;
    const char* row2;
  };
  const WrapCase cases[] = {
      {false, "ABCDEFGHIJ", ".........."},
      {true, "ABCDEFGHIJ", "KLMNO....."},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.wrap ? "wrap on" : "wrap off");
    pc::g_clear(0);
    pc::g_text_window(10, 31, 12, 40);
    pc::g_text_wrap(c.wrap);
    pc::g_text_output("ABCDEFGHIJKLMNO");
    EXPECT_EQ(layer_row(10).substr(30, 10), c.row1);
    EXPECT_EQ(layer_row(11).substr(30, 10), c.row2);
    EXPECT_EQ(layer_row(10)[40], '.');
    // A new line still starts at the window's left edge.
    pc::g_text_output("\nz");
    // With wrapping the text ended on row 11, so the newline reaches row 12; without it the
    // position never left row 10 and the newline leads to row 11.
    EXPECT_EQ(layer_row(c.wrap ? 12 : 11)[30], 'z');
  }
}

TEST_F(Graphics, ClearingTheWindowLeavesTheRestOfTheScreen) {
  pc::g_drawing_colour(7);
  for (int y = 0; y < 480; ++y) line(0, y, 639, y);
  for (int r = 1; r <= 30; ++r) {
    pc::g_set_text_position(r, 1);
    pc::g_text_output("x");
  }
  pc::g_text_window(29, 1, 30, 80);
  pc::g_set_text_position(2, 7);
  // 2 clears the window alone and moves the position to its first cell; 0, used further down,
  // clears the whole screen whatever the window.
  pc::g_clear(2);
  int row, column;
  pc::g_text_position(&row, &column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(layer_row(28)[0], 'x');
  EXPECT_EQ(layer_row(29)[0], '.');
  EXPECT_EQ(layer_row(30)[0], '.');
  // Row 29 starts at pixel row 28 * 16 = 448: the sample at 445 keeps colour 7 and the one at 450
  // is 0.
  for (int y = 0; y < 480; y += 5) EXPECT_EQ(pc::g_pixel(321, y), y < 28 * 16 ? 7 : 0) << y;
  pc::g_clear(0);
  EXPECT_TRUE(lit_pixels().empty());
  EXPECT_EQ(layer_row(28), std::string(80, '.'));
}

TEST_F(Graphics, TextHelpersOfTheTextModeStaySilent) {
  pc::console_write("hello");
  EXPECT_EQ(layer_row(1), std::string(80, '.'));
  EXPECT_EQ(pc::video_mode(), 18);
}

TEST_F(Graphics, ThereAreNoFonts) {
  EXPECT_EQ(pc::g_load_fonts("/tmp/*.fon"), 0);
  EXPECT_EQ(pc::g_select_font("t'tms rmn'"), 0);
  int height = -1, width = -1;
  pc::g_font_info(&height, &width);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(pc::g_text_extent("label"), 0);
  pc::g_graphics_text("label");
  EXPECT_TRUE(lit_pixels().empty());
}

}  // namespace

// How a graphics screen is shown: the headless dump (text layer, else half
// blocks of the raster), the colour each half takes, and palette entries turned
// into the nearest of the terminal's colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/graphics.h"
#include "pc/terminal/cell_style.h"

namespace {

void collect(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

void line(int x1, int y1, int x2, int y2) {
  pc::g_move_to(x1, y1);
  pc::g_line_to(x2, y2);
}

TEST(GraphicsDisplay, HeadlessDumpShowsTextOverHalfBlocks) {
  std::vector<std::string> dumps;
  pc::start_headless("<dump>x", collect, &dumps);
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);  // cells of 8 x 16 pixels, halves of 8 rows
  pc::g_drawing_colour(3);
  line(0, 3, 15, 3);              // one-pixel line through the upper halves of cells 1 and 2
  pc::g_set_pixel(3 * 8 + 7, 12);  // one pixel in the lower half of cell 4
  line(5 * 8, 0, 5 * 8, 15);      // cell 6: both halves
  line(0, 29 * 16 + 8, 639, 29 * 16 + 8);  // the lower half of the whole last row
  pc::g_set_text_position(2, 10);
  pc::g_text_output("Hi \xE4");
  pc::g_set_text_position(30, 3);
  pc::g_text_output("menu");
  uint16_t key = 0;
  ASSERT_TRUE(pc::poll_key(&key));
  EXPECT_EQ(key, 'x');
  ASSERT_EQ(dumps.size(), 1u);

  std::string expected = "=== screen mode=18 rows=30 columns=80 page=0 cursor=1,1\n";
  expected += "\u2580\u2580 \u2584 \u2588\n";
  expected += "         Hi \u03A3\n";
  for (int r = 3; r < 30; ++r) expected += "\n";
  std::string last = "\u2584\u2584menu";
  for (int c = 6; c < 80; ++c) last += "\u2584";
  expected += last + "\n";
  EXPECT_EQ(dumps[0], expected);
  pc::reset();
}

// A hand-made screen of one 8 x 16 cell for the colour tests.
struct OneCell {
  uint8_t pixels[8 * 16] = {};
  pc::Cell text = {0, 0};
  uint32_t palette[16] = {};
  pc::Screen screen() {
    pc::Screen s{};
    s.cells = &text;
    s.text_layer = &text;
    s.columns = 1;
    s.rows = 1;
    s.mode = 18;
    s.pixels = pixels;
    s.pixel_width = 8;
    s.pixel_height = 16;
    s.palette = palette;
    s.display_ready = true;
    return s;
  }
  void fill(int first_pixel, int count, uint8_t colour) {
    for (int i = 0; i < count; ++i) pixels[first_pixel + i] = colour;
  }
};

TEST(GraphicsDisplay, EachHalfTakesItsMostFrequentNonBackgroundColour) {
  struct Case {
    int upper_counts[3][2];  // (colour, pixels) in the upper half, the rest background
    int lower_counts[3][2];
    int upper, lower;
  };
  const Case cases[] = {
      {{{2, 3}, {4, 5}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}}, 4, 0},
      {{{7, 1}, {0, 0}, {0, 0}}, {{9, 2}, {1, 2}, {0, 0}}, 7, 1},    // a tie takes the lower index
      {{{0, 0}, {0, 0}, {0, 0}}, {{15, 1}, {0, 0}, {0, 0}}, 0, 15},  // one pixel is enough
      {{{5, 30}, {6, 33}, {0, 0}}, {{12, 63}, {0, 0}, {0, 0}}, 6, 12},
  };
  for (const Case& c : cases) {
    OneCell cell;
    int at = 0;
    for (const auto& run : c.upper_counts) cell.fill(at, run[1], uint8_t(run[0])), at += run[1];
    at = 64;
    for (const auto& run : c.lower_counts) cell.fill(at, run[1], uint8_t(run[0])), at += run[1];
    pc::HalfBlocks halves = pc::half_blocks_of(cell.screen(), 0, 0);
    EXPECT_EQ(halves.upper, c.upper);
    EXPECT_EQ(halves.lower, c.lower);
  }
}

TEST(GraphicsDisplay, PaletteEntriesTakeTheNearestTerminalColour) {
  struct Case {
    uint32_t entry;
    int colour;
  };
  const Case cases[] = {
      {0x000000, 0},  {0x3F3F3F, 15}, {0x2A2A2A, 7}, {0x3F0000, 1},   // pure blue: 21 from 1, 30 from 9
      {0x202020, 7},  {0x1A1A1A, 8},  {0x00003F, 4}, {0x00153F, 6},
      {0x153F3F, 14}, {0x3C3C3C, 15}, {0x003F00, 2}, {0x3F3F00, 11},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::terminal::nearest_pc_colour(c.entry), c.colour) << std::hex << c.entry;
}

}  // namespace

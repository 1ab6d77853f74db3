// The window's picture of the screen: the cursor's shape in a cell, the two
// blinking phases, blinking characters against bright backgrounds, and the
// whole-factor placement and scaling of a picture.
#include <gtest/gtest.h>

#include <vector>

#include "pc/backend.h"
#include "pc/screen_picture.h"
#include "pc/window/window_frame.h"

namespace {

using pc::window::BlinkPhase;

TEST(WindowFrame, CursorShapesCoverTheirScanLines) {
  struct Case {
    int start, end, height;
    bool shown;
    int top, bottom;
  } cases[] = {
      {6, 7, 16, true, 12, 15},    // the underline of an 8-line shape, stretched
      {0, 7, 16, true, 0, 15},     // the block of insert mode
      {13, 14, 16, true, 13, 14},  // a shape for the cell's own lines
      {6, 7, 8, true, 6, 7},
      {11, 12, 14, true, 11, 12},
      {0x26, 7, 16, true, 12, 15}, // bit 5 (hidden) is the caller's business; the lines stay
      {7, 3, 16, false, 0, 0},     // start after end: nothing
      {16, 20, 16, false, 0, 0},   // below the cell
      {12, 20, 16, true, 12, 15},  // cut at the cell's bottom
  };
  for (const Case& c : cases) {
    int top = -1, bottom = -1;
    EXPECT_EQ(pc::window::cursor_lines(c.start, c.end, c.height, &top, &bottom), c.shown)
        << c.start << "-" << c.end << " in " << c.height;
    if (!c.shown) continue;
    EXPECT_EQ(top, c.top) << c.start << "-" << c.end;
    EXPECT_EQ(bottom, c.bottom) << c.start << "-" << c.end;
  }
}

TEST(WindowFrame, TheCursorBlinksTwiceAsFastAsTheCharacters) {
  const double tick = 1 / pc::kTicksPerSecond;
  struct Case {
    double ticks;
    bool characters, cursor;
  } cases[] = {{0.5, true, true}, {4.5, true, false}, {8.5, false, true}, {12.5, false, false}, {16.5, true, true}};
  for (const Case& c : cases) {
    const BlinkPhase phase = pc::window::blink_phase_at(c.ticks * tick);
    EXPECT_EQ(phase.characters_lit, c.characters) << c.ticks;
    EXPECT_EQ(phase.cursor_lit, c.cursor) << c.ticks;
  }
  EXPECT_NEAR(pc::window::next_blink_change(1 * tick), 3 * tick, 1e-9);
  EXPECT_NEAR(pc::window::next_blink_change(5 * tick), 3 * tick, 1e-9);
}

// A text screen of 80 x 25 blanks with one cell set.
struct TextScreen {
  std::vector<pc::Cell> cells = std::vector<pc::Cell>(80 * 25, pc::Cell{' ', 0x07});
  pc::Screen screen{};
  TextScreen() {
    screen.cells = cells.data();
    screen.columns = 80;
    screen.rows = 25;
    screen.mode = 3;
    screen.display_ready = true;
    screen.cursor_start = 0x20;  // hidden
    screen.cursor_end = 7;
    screen.blink = true;
  }
  uint32_t at(const pc::Picture& p, int column, int row, int x, int y) const {
    return p.at(column * 8 + x, row * 16 + y);
  }
};

// The pixels of the glyph 0xDB (a full block): all foreground.
TEST(WindowFrame, BlinkingCharactersShowOnlyTheirBackgroundInTheDarkPhase) {
  TextScreen t;
  t.cells[3 * 80 + 5] = {0xDB, 0x9E};  // blinking yellow on blue
  const pc::Picture lit = pc::window::frame_of_screen(t.screen, {true, true});
  const pc::Picture dark = pc::window::frame_of_screen(t.screen, {false, true});
  EXPECT_EQ(t.at(lit, 5, 3, 3, 8), 0xFFFF55u);
  EXPECT_EQ(t.at(dark, 5, 3, 3, 8), 0x0000AAu);
  // Blinking switched off: bit 7 makes the background bright, and nothing blinks.
  t.screen.blink = false;
  t.cells[3 * 80 + 5] = {' ', 0x9E};
  EXPECT_FALSE(pc::window::screen_blinks(t.screen));
  const pc::Picture bright = pc::window::frame_of_screen(t.screen, {false, true});
  EXPECT_EQ(t.at(bright, 5, 3, 3, 8), 0x5555FFu);
}

TEST(WindowFrame, TheCursorTakesItsCellsForegroundInItsLitPhase) {
  TextScreen t;
  t.cells[10 * 80 + 20] = {' ', 0x1C};  // light red on blue
  t.screen.cursor_row = 10;
  t.screen.cursor_column = 20;
  t.screen.cursor_start = 6;
  t.screen.cursor_end = 7;
  t.screen.cursor_visible = true;
  EXPECT_TRUE(pc::window::screen_blinks(t.screen));
  const pc::Picture lit = pc::window::frame_of_screen(t.screen, {true, true});
  const pc::Picture dark = pc::window::frame_of_screen(t.screen, {true, false});
  for (int y = 0; y < 16; ++y) {
    const uint32_t want = y >= 12 ? 0xFF5555u : 0x0000AAu;
    EXPECT_EQ(t.at(lit, 20, 10, 0, y), want) << y;
    EXPECT_EQ(t.at(lit, 20, 10, 7, y), want) << y;
    EXPECT_EQ(t.at(dark, 20, 10, 0, y), 0x0000AAu) << y;
  }
  EXPECT_EQ(t.at(lit, 21, 10, 0, 14), 0u);  // the next cell has no cursor
}

TEST(WindowFrame, PicturesTakeTheLargestWholeFactorThatFitsCentred) {
  struct Case {
    int w, h, dw, dh;
    int factor, x, y;
  } cases[] = {
      {640, 400, 1280, 800, 2, 0, 0},    {640, 400, 1000, 700, 1, 180, 150}, {640, 480, 1920, 1200, 2, 320, 120},
      {640, 350, 2560, 1600, 4, 0, 100}, {640, 400, 500, 300, 1, -70, -50},  {640, 400, 2000, 900, 2, 360, 50},
  };
  for (const Case& c : cases) {
    const pc::window::Placement at = pc::window::place_picture(c.w, c.h, c.dw, c.dh);
    EXPECT_EQ(at.factor, c.factor) << c.dw << "x" << c.dh;
    EXPECT_EQ(at.x, c.x) << c.dw << "x" << c.dh;
    EXPECT_EQ(at.y, c.y) << c.dw << "x" << c.dh;
  }
}

TEST(WindowFrame, ScalingRepeatsEachPixelAndTouchesOnlyTheRowsAsked) {
  pc::Picture p;
  p.width = 2;
  p.height = 2;
  p.pixels = {0x111111, 0x222222, 0x333333, 0x444444};
  constexpr int kW = 9, kH = 9;
  std::vector<uint32_t> target(kW * kH, 0xABCDEF);
  const pc::window::Placement at{3, 1, 2};
  pc::window::blit_scaled(p, 1, 2, at, target.data(), kW * 4, kW, kH);  // the second row only
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t want = 0xABCDEF;
      if (y >= 5 && y < 8 && x >= 1 && x < 7) want = x < 4 ? 0x333333 : 0x444444;
      EXPECT_EQ(target[y * kW + x], want) << x << "," << y;
    }
  // A picture larger than the target is cut at its edges, never written outside.
  std::vector<uint32_t> small(4 * 4 + 4, 0);
  pc::window::blit_scaled(p, 0, 2, {3, -1, -1}, small.data(), 4 * 4, 4, 4);
  EXPECT_EQ(small[0], 0x111111u);
  EXPECT_EQ(small[2], 0x222222u);
  EXPECT_EQ(small[3 * 4 + 3], 0x444444u);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(small[i], 0u);
}

}  // namespace

// Colour set-up: the component steps with their 6-bit wrap, the palette editor
// driven through the demonstration graph (keys +, -, C, I, M, Q), and the three
// demonstration curves on the graphics surface.
#include "plot/colour_setup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/system_parameters.h"
#include "files/workbench_fixture.h"
#include "pc/graphics.h"

namespace {

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r + 256 * g + 65536 * b; }

TEST(ColourStep, ChangesOneComponentAndWrapsAtSixBits) {
  const struct {
    uint32_t value;
    int component, step;
    uint32_t expected;
  } cases[] = {
      {rgb(0, 0, 0x2A), 0, -1, rgb(0x3F, 0, 0x2A)},
      {rgb(0x3F, 0x3F, 0x15), 1, +1, rgb(0x3F, 0, 0x15)},
      {rgb(0x15, 0x3F, 0x15), 2, +1, rgb(0x15, 0x3F, 0x16)},
      {rgb(0x10, 0x20, 0), 2, -1, rgb(0x10, 0x20, 0x3F)},
      {rgb(0x3F, 0x3F, 0x3F), 0, +1, rgb(0, 0x3F, 0x3F)},
  };
  for (const auto& c : cases) EXPECT_EQ(step_component(c.value, c.component, c.step), c.expected) << c.value;
  // 64 steps bring a component back to where it started.
  uint32_t value = rgb(0x15, 0x2A, 0x3F);
  for (int i = 0; i < 64; ++i) value = step_component(value, 1, +1);
  EXPECT_EQ(value, rgb(0x15, 0x2A, 0x3F));
}

TEST(DefaultPalette, FillsTheColourAndTheMonochromeSets) {
  // Entries 0 to 5 of the colour set; every later entry, and every monochrome
  // entry but the black background, is white.
  const uint32_t colour[6] = {rgb(0x00, 0x00, 0x2A), rgb(0x3F, 0x3F, 0x15), rgb(0x15, 0x3F, 0x15),
                              rgb(0x3F, 0x15, 0x15), rgb(0x15, 0x3F, 0x3F), rgb(0x3F, 0x15, 0x3F)};
  const uint32_t white = rgb(0x3F, 0x3F, 0x3F);
  for (int set = 0; set < 2; ++set) {
    for (int i = 0; i < 16; ++i) params.plot.palette[i] = 0x123456;
    default_palette(set);
    for (int i = 0; i < 16; ++i) {
      const uint32_t expected = set == 0 ? (i < 6 ? colour[i] : white) : (i == 0 ? 0u : white);
      EXPECT_EQ(uint32_t(params.plot.palette[i]), expected) << "set " << set << " entry " << i;
    }
  }
}

class ColourSetup : public WorkbenchTest {
 protected:
  // The palette editor's two text rows, as the dump shows the bottom of the screen.
  std::string editor_line(size_t dump) const {
    const auto rows = dump_rows(dump);
    return rows.empty() ? std::string() : rows.back();
  }
};

TEST_F(ColourSetup, TheEditorChangesTheEntriesAndShowsTheWorkingValue) {
  // E opens the editor; red of entry 0 down by one; index 3, blue up by one;
  // then the monochrome set, and + starts again from the working value.
  start("E<dump>-<dump>I3<Enter>CB+<dump>MM<dump>+Q<dump>Q");
  params.plot.palette[0] = 0x123456;  // the set-up starts from the colour set
  colour_setup();
  ASSERT_EQ(dumps.size(), 5u);
  EXPECT_EQ(editor_line(0), "Color=RED  ,  Index= 0,  Value=2A0000");
  EXPECT_EQ(editor_line(1), "Color=RED  ,  Index= 0,  Value=2A003F");
  EXPECT_EQ(editor_line(2), "Color=BLUE ,  Index= 3,  Value=16153F");
  // After the monochrome set the line still shows the value from before it.
  EXPECT_EQ(editor_line(3), "Color=BLUE ,  Index= 3,  Value=16153F");
  EXPECT_EQ(editor_line(4).find("Color="), std::string::npos);  // back in the graphic menu
  EXPECT_EQ(uint32_t(params.plot.palette[0]), rgb(0, 0, 0));         // monochrome
  EXPECT_EQ(uint32_t(params.plot.palette[1]), rgb(0x3F, 0x3F, 0x3F));
  EXPECT_EQ(uint32_t(params.plot.palette[3]), rgb(0x3F, 0x15, 0x17));  // working value + 1
}

TEST_F(ColourSetup, AnIndexOutsideTheEntriesKeepsTheOldOneAndABadColourKeyBeeps) {
  start("EI5<Enter>I16<Enter>Cx+QQ");
  const int beeps = pc::beep_count();
  colour_setup();
  EXPECT_EQ(pc::beep_count(), beeps + 1);
  // Entry 5 (light magenta) had its red wrapped to 0.
  EXPECT_EQ(uint32_t(params.plot.palette[5]), rgb(0, 0x15, 0x3F));
  EXPECT_EQ(uint32_t(params.plot.palette[0]), rgb(0, 0, 0x2A));
}

TEST_F(ColourSetup, AnIndexBeyondTheIntegersKeepsTheOldOne) {
  // 2^32 + 5 does not fit an int: it must not wrap around to entry 5.
  start("EI3<Enter>I4294967301<Enter>+QQ");
  colour_setup();
  EXPECT_EQ(uint32_t(params.plot.palette[3]), rgb(0, 0x15, 0x15));     // red of 0x3F wrapped
  EXPECT_EQ(uint32_t(params.plot.palette[5]), rgb(0x3F, 0x15, 0x3F));  // untouched
}

TEST_F(ColourSetup, EnteringAgainStartsFromTheColourSet) {
  start("E-QQ");
  colour_setup();
  EXPECT_EQ(uint32_t(params.plot.palette[0]), rgb(0x3F, 0, 0x2A));  // kept after Q
  start("Q");
  params.plot.palette[0] = rgb(0x3F, 0, 0x2A);
  colour_setup();
  EXPECT_EQ(uint32_t(params.plot.palette[0]), rgb(0, 0, 0x2A));
  EXPECT_EQ(uint32_t(params.plot.palette[4]), rgb(0x15, 0x3F, 0x3F));
}

TEST_F(ColourSetup, TheDemonstrationDrawsThreeCurvesInColoursTwoToFour) {
  start("");
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  // pixel x = 500 X + 50.5, y = 200.5 - 100 Y: X = 0.05 falls at column 75.
  params.plot.x_scale = 500.0;
  params.plot.x_offset = 50.5;
  params.plot.y_scale = -100.0;
  params.plot.y_offset = 200.5;
  colour_demo();
  const struct {
    int x, y, colour;
  } cases[] = {
      {75, 100, 2},  // sin(pi / 2) = 1
      {75, 200, 3},  // cos(pi / 2) = 0
      {75, 136, 4},  // sin(pi / 2) / (pi / 2) = 0.637
      {50, 200, 2},  // sin 0
      {50, 100, 4},  // the third curve starts at (0, 1), over cos 0
      {75, 150, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::g_pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
  // The curves end at the last x reached by steps of 0.01 up to 1: near 1.
  int rightmost = 0;
  const pc::GraphicsConfig g = pc::g_config();
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x)
      if (pc::g_pixel(x, y) != 0) rightmost = std::max(rightmost, x);
  EXPECT_GE(rightmost, 545);
  EXPECT_LE(rightmost, 550);
}

}  // namespace

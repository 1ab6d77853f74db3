// PC text attributes as terminal styles: colour numbers in the ANSI order, bright
// colours on 16-, 8- and no-colour terminals, and the monochrome mode's reading.
#include <gtest/gtest.h>

#include "pc/terminal/cell_style.h"

namespace {

using pc::terminal::CellStyle;
using pc::terminal::style_of_attribute;

// ANSI colour numbers, so that the expectations read as colours.
enum Ansi { kBlack, kRed, kGreen, kYellow, kBlue, kMagenta, kCyan, kWhite, kBright = 8 };

struct Case {
  uint8_t attr;
  int mode;
  int colors;
  CellStyle style;  // foreground, background, bold, underline, reverse, hidden
};

const Case kCases[] = {
    // 16 colours: PC blue 1 is ANSI 4, PC brown 6 is ANSI yellow 3; bit 3 and bit 7 brighten.
    {0x07, 3, 16, {kWhite, kBlack, false, false, false, false}},
    {0x1E, 3, 16, {kYellow + kBright, kBlue, false, false, false, false}},
    {0x4F, 3, 16, {kWhite + kBright, kRed, false, false, false, false}},
    {0x70, 3, 16, {kBlack, kWhite, false, false, false, false}},
    {0x06, 3, 16, {kYellow, kBlack, false, false, false, false}},
    {0x35, 3, 16, {kMagenta, kCyan, false, false, false, false}},
    {0x87, 3, 16, {kWhite, kBlack + kBright, false, false, false, false}},
    {0xA0, 3, 256, {kBlack, kGreen + kBright, false, false, false, false}},
    // 8 colours: a bright foreground is bold, a bright background is lost.
    {0x1E, 3, 8, {kYellow, kBlue, true, false, false, false}},
    {0x87, 3, 8, {kWhite, kBlack, false, false, false, false}},
    {0x08, 3, 8, {kBlack, kBlack, true, false, false, false}},
    // No colours: a background other than black is reverse video.
    {0x07, 3, 0, {-1, -1, false, false, false, false}},
    {0x70, 3, 0, {-1, -1, false, false, true, false}},
    {0x1F, 3, 0, {-1, -1, true, false, true, false}},
    // Monochrome text mode: underline, bright, reverse and hidden cells.
    {0x07, 7, 16, {kWhite, kBlack, false, false, false, false}},
    {0x01, 7, 16, {kWhite, kBlack, false, true, false, false}},
    {0x0F, 7, 16, {kWhite + kBright, kBlack, false, false, false, false}},
    {0x09, 7, 8, {kWhite, kBlack, true, true, false, false}},
    {0x70, 7, 16, {kBlack, kWhite, false, false, false, false}},
    {0x70, 7, 0, {-1, -1, false, false, true, false}},
    {0x00, 7, 16, {kBlack, kBlack, false, false, false, true}},
    {0x88, 7, 0, {-1, -1, false, false, false, true}},
};

TEST(TerminalStyle, AttributesAsTerminalStyles) {
  for (const Case& c : kCases) {
    CellStyle s = style_of_attribute(c.attr, c.mode, c.colors);
    EXPECT_EQ(s, c.style) << "attr 0x" << std::hex << int(c.attr) << std::dec << " mode " << c.mode
                          << " colours " << c.colors << ": got fg " << s.foreground << " bg "
                          << s.background << " bold " << s.bold << " underline " << s.underline
                          << " reverse " << s.reverse << " hidden " << s.hidden;
  }
}

}  // namespace

// A text page over a graphics screen: its written cells over the text layer,
// its last row on the layer's last row, attributes as palette pairs that stay
// readable, and nothing at all while the page holds nothing.
#include "pc/text_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/graphics.h"
#include "pc/terminal/graph_presenter.h"
#include "support/terminal_screen.h"


namespace {

struct Layer {
  std::vector<pc::Cell> cells;
  uint32_t palette[16];
  pc::Screen screen{};
};

// A graphics screen of `rows` text rows whose layer holds 'x' in colour 1
// everywhere; palette entries all different but for 0 and 7, given.
Layer layer_of(int rows, uint32_t entry0, uint32_t entry7) {
  Layer l;
  l.cells.assign(size_t(80) * size_t(rows), pc::Cell{'x', 1});
  for (int i = 0; i < 16; ++i) l.palette[i] = uint32_t(i) * 0x010101;
  l.palette[0] = entry0;
  l.palette[7] = entry7;
  l.screen.cells = l.screen.text_layer = l.cells.data();
  l.screen.columns = 80;
  l.screen.rows = rows;
  l.screen.palette = l.palette;
  return l;
}

TEST(TextOverlay, WrittenCellsStandOverTheLayerFromItsLastRowUp) {
  for (int rows : {25, 30, 60}) {
    SCOPED_TRACE(rows);
    Layer l = layer_of(rows, 0x2A0000, 0x3F3F3F);
    std::vector<pc::Cell> page(80 * 25, pc::kSeeThroughCell);
    page[0] = pc::Cell{'T', 0x70};               // top left of the page
    page[24 * 80 + 79] = pc::Cell{'B', 0x1F};    // bottom right
    ASSERT_TRUE(pc::overlay_text_page(&l.screen, page.data(), true, 16));
    const int first = rows - 25;
    EXPECT_EQ(l.screen.cells[first * 80].ch, 'T');
    EXPECT_EQ(l.screen.cells[first * 80].attr, 0x70);  // background 7, foreground 0
    EXPECT_EQ(l.screen.cells[(rows - 1) * 80 + 79].ch, 'B');
    EXPECT_EQ(l.screen.cells[(rows - 1) * 80 + 79].attr, 0x1F);
    EXPECT_EQ(l.screen.text_layer, l.screen.cells);
    // Every other cell is the layer's; the layer itself is not written.
    EXPECT_EQ(l.screen.cells[first * 80 + 1].ch, 'x');
    if (first > 0) {
      EXPECT_EQ(l.screen.cells[(first - 1) * 80].ch, 'x');
    }
    EXPECT_EQ(l.cells[first * 80].ch, 'x');
  }
}

TEST(TextOverlay, AnEmptyPageLeavesTheScreenAlone) {
  Layer l = layer_of(30, 0, 0x3F3F3F);
  std::vector<pc::Cell> page(80 * 25, pc::kSeeThroughCell);
  EXPECT_FALSE(pc::overlay_text_page(&l.screen, page.data(), true, 16));
  EXPECT_EQ(l.screen.cells, l.cells.data());
}

TEST(TextOverlay, AttributesBecomeReadablePalettePairs) {
  struct Case {
    const char* what;
    uint8_t attr;
    bool blink;
    int colours;
    uint32_t entry0, entry7;
    uint8_t want;
  };
  const Case cases[] = {
      {"black on grey", 0x70, true, 16, 0x000000, 0x2A2A2A, 0x70},
      {"blink bit dropped", 0xF4, true, 16, 0x000000, 0x2A2A2A, 0x74},
      {"bright background without blink", 0xF4, false, 16, 0x000000, 0x2A2A2A, 0xF4},
      // Entry 0 as white as entry 7: the text takes the first entry unlike it.
      {"equal colours", 0x70, true, 16, 0x3F3F3F, 0x3F3F3F, 0x71},
      {"two colours", 0x70, true, 2, 0x000000, 0x3F3F3F, 0x10},
      {"two colours, both lit", 0x1F, true, 2, 0x000000, 0x3F3F3F, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layer l = layer_of(25, c.entry0, c.entry7);
    std::vector<pc::Cell> page(80 * 25, pc::kSeeThroughCell);
    page[0] = pc::Cell{'A', c.attr};
    ASSERT_TRUE(pc::overlay_text_page(&l.screen, page.data(), c.blink, c.colours));
    EXPECT_EQ(l.screen.cells[0].attr, c.want);
  }
}

// On a terminal that shows the raster as a sixel image, a box is cells over
// the image, in its palette pair; once it is gone, its rows are sent again as
// image, so that the graph shows where the box stood.
TEST(TextOverlay, ABoxOverASixelGraphIsCellsAndItsRowsComeBackAsImage) {
  pc::start_headless("");
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  pc::g_drawing_colour(2);
  pc::g_move_to(0, 479);
  pc::g_line_to(639, 0);
  pc::terminal::GraphicsChoice choice;
  choice.kind = pc::terminal::GraphicsKind::kSixel;
  choice.depth = pc::terminal::ColourDepth::kDirect;
  pc::terminal::GraphPresenter presenter(choice, nullptr, true);
  presenter.set_cell_pixels(8, 16);
  std::vector<pc::Cell> page(80 * 25, pc::kSeeThroughCell);
  auto show = [&](TerminalScreen* terminal) {
    pc::Screen s{};
    s.mode = 18;
    s.display_ready = true;
    pc::fill_graphics_screen(&s);
    pc::overlay_text_page(&s, page.data(), true, 16);
    ASSERT_TRUE(terminal->feed(presenter.update(s, 80, 32)));
  };
  TerminalScreen terminal(80, 32);
  show(&terminal);
  page[24 * 80 + 5] = pc::Cell{'E', 0x70};  // the page's last row: the layer's row 29
  show(&terminal);
  const TerminalCell& cell = terminal.cell(29, 5);
  EXPECT_EQ(cell.ch, U'E');
  EXPECT_EQ(cell.fg, pc::terminal::rgb_of_palette_entry(pc::g_palette(0)));
  EXPECT_EQ(cell.bg, pc::terminal::rgb_of_palette_entry(pc::g_palette(7)));
  const size_t images = terminal.images().size();
  page[24 * 80 + 5] = pc::kSeeThroughCell;
  show(&terminal);
  ASSERT_GT(terminal.images().size(), images);
  const TerminalImage& band = terminal.images().back();
  EXPECT_TRUE(band.row <= 29 && band.row + band.height / 16 > 29) << band.row << " " << band.height;
}

}  // namespace

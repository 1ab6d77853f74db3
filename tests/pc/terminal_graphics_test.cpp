// Graphics screens on a terminal: the layout that enlarges the PC screen, the
// choice of images or symbols, and what the graph presenter writes, read back by
// a small terminal and compared with the raster: every symbol dot over lit
// pixels shows one of their colours, every other dot the background; texts sit
// in their cells; a cursor step writes only what changed; sixel and kitty
// images carry the raster's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/codepage.h"
#include "pc/graphics.h"
#include "pc/terminal/graph_layout.h"
#include "pc/terminal/graph_presenter.h"
#include "pc/terminal/graphics_choice.h"
#include "pc/terminal/image_raster.h"
#include "pc/terminal/sixel_limit.h"
#include "pc/terminal/symbol_raster.h"
#include "pc/text_overlay.h"
#include "support/terminal_screen.h"

#ifndef CORVANE_SOURCE_DIR
// Without the definition from the build, the golden file is looked up from the working directory.
#define CORVANE_SOURCE_DIR "."
#endif

namespace {

using pc::terminal::GraphicsChoice;
using pc::terminal::GraphicsKind;
using pc::terminal::SymbolSet;

// The colour set of the plots: dark blue, light yellow, light green, light red.
constexpr uint32_t kPalette[16] = {0x2A0000, 0x153F3F, 0x153F15, 0x15153F, 0x3F3F15, 0x3F153F, 0x3F3F3F, 0x3F3F3F,
                                   0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F};

// The tests state expected colours as palette indices and turn them into 24-bit RGB here, the form
// in which the read-back terminal and images give theirs.
uint32_t rgb(int index) { return pc::terminal::rgb_of_palette_entry(kPalette[index]); }

// Colours alike within the 240 fixed colours of sixels.
bool near_colour(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 20) return false;
  return true;
}

// Draws in whatever colour and write mode are set at the time, which is what lets step_cursor use
// it for exclusive-or lines. It leaves the drawing position at the second point.
void line(int x1, int y1, int x2, int y2) {
  pc::g_move_to(x1, y1);
  pc::g_line_to(x2, y2);
}

// Declared ahead because draw_graph ends by returning the screen it has just drawn.
pc::Screen screen_now();

// A graph as the plot routine draws one: axes and ticks, two curves one pixel
// wide that cross, a title, labels and the two menu rows.
pc::Screen draw_graph(int mode, int rows) {
  pc::start_headless("");
  EXPECT_NE(pc::g_set_mode_rows(mode, rows), 0);
  pc::g_remap_all_palette(kPalette);
  const pc::GraphicsConfig c = pc::g_config();
  // Fractions of the raster keep the graph alike in both modes. At 640 x 350 the integer divisions
  // give left 98, right 590, top 24 and bottom 266.
  const int left = c.width * 2 / 13, right = c.width * 12 / 13, top = c.height * 9 / 130, bottom = c.height * 99 / 130;
  pc::g_drawing_colour(1);
  line(right, bottom, left, bottom);
  line(left, bottom, left, top);
  // Six ticks, both ends included, each reaching three pixels above and below the axis.
  for (int i = 0; i <= 5; ++i) line(left + (right - left) * i / 5, bottom - 3, left + (right - left) * i / 5, bottom + 3);
  for (int colour = 2; colour <= 3; ++colour) {
    pc::g_drawing_colour(colour);
    pc::g_move_to(left, (top + bottom) / 2);
    for (int x = left; x <= right; x += 2) {
      const double phase = (x - left) / 18.0 + (colour == 3 ? 1.3 : 0);
      // At 640 x 350 the frame is 242 pixels high, so colour 2 swings about 110 pixels from the
      // middle and colour 3 about 66, both inside the frame. The phase shift of 1.3 keeps the
      // curves from running together, so some cells hold two colours.
      pc::g_line_to(x, (top + bottom) / 2 + int((bottom - top) / 2.2 * std::sin(phase) * (colour == 2 ? 1 : 0.6)));
    }
  }
  pc::g_drawing_colour(1);
  // It is there to show that a single lit pixel still lights its dot or image pixel.
  pc::g_set_pixel(left + 41, top + 17);  // one lonely pixel
  pc::g_text_colour(1);
  pc::g_set_text_position(1, 1);
  pc::g_text_output("ZQ Y_scale : R ");
  pc::g_text_colour(2);
  // It follows the 15 characters before it without a new position, so it starts at column 15
  // counted from 0, where the layout test looks for its D.
  pc::g_text_output("Dual sinus");
  pc::g_text_colour(1);
  // Positions are 1-based: with 30 text rows this is row 24, with 25 rows it is row 19.
  pc::g_set_text_position(c.text_rows - 6, 11);
  pc::g_text_output("0.000");
  pc::g_set_text_position(c.text_rows - 6, 70);
  pc::g_text_output("511.000");
  pc::g_set_text_position(c.text_rows - 1, 1);
  pc::g_text_output("Select interactive graphic menu :");
  pc::g_set_text_position(c.text_rows, 1);
  // The text is 78 characters long, so its closing full stop stands at column 77 counted from 0.
  pc::g_text_output("(H)ardcopy, (C)ursor, (Z)oom, (G)rid, (R)efresh, new_(S)cales, (E)xt., (Q)uit.");
  return screen_now();
}

// Takes the screen as it is drawn now, so call it again after each drawing. The sizes and pixels
// the tests read come from fill_graphics_screen, which needs a graphics mode to be set first.
pc::Screen screen_now() {
  pc::Screen s{};
  s.mode = 18;
  s.display_ready = true;
  pc::fill_graphics_screen(&s);
  return s;
}

// The dots a symbol lights (bit j * across + i for dot (i, j)), or -1 when the
// character is none of the set's symbols.
int dots_of_symbol(SymbolSet set, char32_t ch) {
  if (ch == U' ') return 0;
  switch (set) {
    case SymbolSet::kBraille: {
      if (ch < 0x2800 || ch > 0x28FF) return -1;
      static const int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
      int dots = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 2; ++i)
          if ((ch - 0x2800) & kBit[j][i]) dots |= 1 << (j * 2 + i);
      return dots;
    }
    case SymbolSet::kSextants:
      if (ch == U'\u258C') return 0x15;
      if (ch == U'\u2590') return 0x2A;
      if (ch == U'\u2588') return 0x3F;
      if (ch < 0x1FB00 || ch > 0x1FB3B) return -1;
      {
        int n = int(ch - 0x1FB00) + 1;
        if (n >= 21) ++n;
        if (n >= 42) ++n;
        return n;
      }
    case SymbolSet::kQuadrants: {
      struct Q { char32_t ch; int dots; };
      static const Q kQ[] = {{U'\u2598', 1}, {U'\u259D', 2}, {U'\u2580', 3}, {U'\u2596', 4}, {U'\u258C', 5},
                             {U'\u259E', 6}, {U'\u259B', 7}, {U'\u2597', 8}, {U'\u259A', 9}, {U'\u2590', 10},
                             {U'\u259C', 11}, {U'\u2584', 12}, {U'\u2599', 13}, {U'\u259F', 14}, {U'\u2588', 15}};
      for (const Q& q : kQ)
        if (q.ch == ch) return q.dots;
      return -1;
    }
    case SymbolSet::kHalfBlocks:
      if (ch == U'\u2580') return 1;
      if (ch == U'\u2584') return 2;
      if (ch == U'\u2588') return 3;
      return -1;
    case SymbolSet::kAscii: return -1;  // several patterns share a character: see below
  }
  return -1;
}

// Feeds one update into the terminal and returns the presenter's bytes alone, without the save and
// restore around them, so callers can measure an update or find it empty. Using the same presenter
// and terminal again tests an incremental update; a new pair tests a full one.
std::string render(pc::terminal::GraphPresenter& presenter, const pc::Screen& screen, int columns, int lines,
                   TerminalScreen* terminal) {
  std::string bytes = presenter.update(screen, columns, lines);
  // ESC 7 and ESC 8 save and restore the cursor. The literals are split because \x1B7 would be
  // read as one longer hex escape.
  EXPECT_TRUE(terminal->feed("\x1B" "7" + bytes + "\x1B" "8"));
  return bytes;
}

TEST(TerminalGraphics, LayoutEnlargesTheScreenKeepingItsShape) {
  // Cells 8 x 16 unless given; a limit is the largest image the terminal shows.
  struct Case {
    int pc_columns, pc_rows, columns, lines;
    bool fits;
    int area_columns, area_rows, top, left;
    pc::terminal::TerminalPixels pixels;
  };
  const Case cases[] = {
      {80, 25, 80, 25, true, 80, 25, 0, 0, {}},     {80, 30, 160, 50, true, 133, 50, 0, 13, {}},
      {80, 30, 80, 40, true, 80, 30, 5, 0, {}},     {80, 25, 200, 50, true, 160, 50, 0, 20, {}},
      {80, 25, 79, 25, false, 0, 0, 0, 0, {}},      {80, 30, 120, 29, false, 0, 0, 0, 0, {}},
      // The PC's own size: the text layer's cells from the top left.
      {80, 30, 100, 30, true, 80, 30, 0, 0, {}},    {80, 60, 80, 60, true, 80, 60, 0, 0, {}},
      {80, 25, 80, 25, true, 80, 25, 0, 0, {10, 21, 0, 0}},
      // Larger: the shape of 640 x 480 (or 350) whatever the text rows, centred.
      {80, 30, 120, 40, true, 107, 40, 0, 6, {}},   {80, 30, 132, 43, true, 115, 43, 0, 8, {}},
      {80, 25, 132, 43, true, 131, 41, 1, 0, {}},   {80, 60, 200, 60, true, 160, 60, 0, 20, {}},
      {80, 60, 250, 70, true, 187, 70, 0, 31, {}},
      // In xterm's cells (6 x 13) and within its largest sixel.
      {80, 60, 250, 70, true, 165, 57, 6, 42, {6, 13, 1000, 1000}},
      {80, 30, 160, 50, true, 115, 43, 3, 22, {8, 16, 1000, 700}},
      // The PC's own size on a taller terminal: centred.
      {80, 25, 80, 50, true, 80, 25, 12, 0, {}},
      // A limit below the PC's own size: fewer cells of the shape, centred.
      {80, 30, 160, 50, true, 67, 25, 12, 46, {8, 16, 600, 400}},
      {80, 30, 80, 30, true, 67, 25, 2, 6, {8, 16, 600, 400}},
      {80, 25, 80, 25, true, 74, 23, 1, 3, {8, 16, 600, 400}},
      {80, 25, 80, 25, true, 38, 12, 6, 21, {8, 16, 320, 240}},
  };
  for (const Case& c : cases) {
    pc::Screen s{};
    s.columns = c.pc_columns;
    s.rows = c.pc_rows;
    s.pixel_width = 640;
    s.pixel_height = c.pc_rows == 25 ? 350 : 480;
    const pc::terminal::GraphLayout l = pc::terminal::layout_graph(s, c.columns, c.lines, c.pixels);
    SCOPED_TRACE(testing::Message() << c.pc_columns << "x" << c.pc_rows << " on " << c.columns << "x" << c.lines
                                    << " limit " << c.pixels.image_width_limit);
    EXPECT_EQ(l.fits, c.fits);
    if (!c.fits) continue;
    EXPECT_EQ(l.columns, c.area_columns);
    EXPECT_EQ(l.rows, c.area_rows);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.left, c.left);
    EXPECT_EQ(l.scaled, c.area_columns != c.pc_columns || c.area_rows != c.pc_rows);
    if (c.pixels.image_width_limit > 0) {
      EXPECT_LE(l.columns * c.pixels.cell_width, c.pixels.image_width_limit);
      EXPECT_LE(l.rows * c.pixels.cell_height, c.pixels.image_height_limit);
    }
    // Every raster pixel belongs to the cell whose span holds it.
    for (int x = 0; x < s.pixel_width; x += 7)
      for (int y = 0; y < s.pixel_height; y += 5) {
        int row, column, x0, y0, x1, y1;
        l.cell_of_pixel(x, y, &row, &column);
        l.cell_pixels(row, column, &x0, &y0, &x1, &y1);
        ASSERT_TRUE(x >= x0 && x < x1 && y >= y0 && y < y1) << x << "," << y;
      }
  }
}

TEST(TerminalGraphics, TextsStayInTheirCellsAt80ColumnsAndMoveWithALargerGraph) {
  pc::Screen s = draw_graph(18, 30);
  struct Case {
    int columns, lines;
    int title_row, title_column, label_row, label_column, menu_row, bottom_row;
  };
  const Case cases[] = {
      {80, 30, 0, 0, 23, 10, 28, 29},     // as placed: row 24, column 11 (1-based)
      {160, 60, 0, 0, 46, 22, 58, 59},    // twice as large: centres twice as far
      {160, 50, 0, 13, 38, 31, 48, 49},   // 133 columns centred; the menu rows across the terminal
      {80, 40, 5, 0, 28, 10, 38, 39},     // the PC's own cells centred, the menu rows at the bottom
  };
  for (const Case& c : cases) {
    const pc::terminal::GraphLayout l = pc::terminal::layout_graph(s, c.columns, c.lines);
    std::vector<pc::terminal::PlacedText> texts = pc::terminal::place_texts(s, l);
    auto at = [&](int row, int column) -> int {
      for (const auto& t : texts)
        if (t.row == row && t.column == column) return t.cell.ch;
      return -1;
    };
    EXPECT_EQ(at(c.title_row, c.title_column), 'Z') << c.columns;
    EXPECT_EQ(at(c.title_row, c.title_column + 15), 'D') << c.columns;  // the title runs on unbroken
    EXPECT_EQ(at(c.label_row, c.label_column), '0') << c.columns;
    EXPECT_EQ(at(c.menu_row, 0), 'S') << c.columns;
    EXPECT_EQ(at(c.bottom_row, 0), '(') << c.columns;
    EXPECT_EQ(at(c.bottom_row, 77), '.') << c.columns;
  }
}

// Every cell of the terminal read back: text where the layout puts text, else
// in the graph a symbol whose dots show the raster, and around it the background.
void expect_cells_show_the_raster(const pc::Screen& s, const pc::terminal::GraphLayout& l, SymbolSet set,
                                  const TerminalScreen& t) {
  int across = 0, down = 0;
  pc::terminal::dots_of(set, &across, &down);
  const int columns = l.terminal_columns;
  std::vector<int> text_at(size_t(l.terminal_lines) * size_t(columns), -1);
  for (const auto& p : pc::terminal::place_texts(s, l)) text_at[size_t(p.row) * size_t(columns) + size_t(p.column)] = p.cell.attr;
  int lit_dots = 0;
  for (int tr = 0; tr < l.terminal_lines; ++tr)
    for (int tc = 0; tc < columns; ++tc) {
      const TerminalCell& cell = t.cell(tr, tc);
      ASSERT_EQ(cell.fg_kind, 2) << tr << "," << tc;
      ASSERT_EQ(cell.bg_kind, 2) << tr << "," << tc;
      if (text_at[size_t(tr) * size_t(columns) + size_t(tc)] >= 0) {
        EXPECT_EQ(cell.fg, rgb(text_at[size_t(tr) * size_t(columns) + size_t(tc)])) << tr << "," << tc;
        EXPECT_EQ(cell.bg, rgb(0)) << tr << "," << tc;
        continue;
      }
      const int r = tr - l.top, c = tc - l.left;
      if (r < 0 || c < 0 || r >= l.rows || c >= l.columns) {
        ASSERT_EQ(cell.ch, U' ') << "outside the graph at " << tr << "," << tc;
        ASSERT_EQ(cell.bg, rgb(0)) << "outside the graph at " << tr << "," << tc;
        continue;
      }
      const int dots = dots_of_symbol(set, cell.ch);
      ASSERT_GE(dots, 0) << "not a symbol at " << r << "," << c << ": U+" << std::hex << uint32_t(cell.ch);
      // Lit dots are drawn over the background, never the other way round (an
      // inverted braille cell would be a block of the line's colour).
      ASSERT_EQ(cell.bg, rgb(0)) << r << "," << c;
      int x0, y0, x1, y1;
      l.cell_pixels(r, c, &x0, &y0, &x1, &y1);
      std::set<uint32_t> cell_colours;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          if (s.pixels[y * s.pixel_width + x]) cell_colours.insert(rgb(s.pixels[y * s.pixel_width + x]));
      for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
          const uint32_t shown = (dots >> (j * across + i) & 1) ? cell.fg : cell.bg;
          const int dx0 = x0 + (x1 - x0) * i / across, dx1 = x0 + (x1 - x0) * (i + 1) / across;
          const int dy0 = y0 + (y1 - y0) * j / down, dy1 = y0 + (y1 - y0) * (j + 1) / down;
          bool lit = false;
          for (int y = dy0; y < dy1; ++y)
            for (int x = dx0; x < dx1; ++x) lit = lit || s.pixels[y * s.pixel_width + x] != 0;
          if (lit) {
            ++lit_dots;
            EXPECT_TRUE(cell_colours.count(shown)) << "lit dot " << i << "," << j << " of " << r << "," << c;
          } else {
            EXPECT_EQ(shown, rgb(0)) << "blank dot " << i << "," << j << " of " << r << "," << c;
          }
        }
    }
  EXPECT_GT(lit_dots, 200);
}

TEST(TerminalGraphics, SymbolCellsShowEveryLitDotInItsPaletteColourAndBlanksBlank) {
  struct Case {
    SymbolSet set;
    int mode, rows, columns, lines;
  };
  const Case cases[] = {
      {SymbolSet::kBraille, 16, 25, 80, 25},    {SymbolSet::kBraille, 18, 30, 160, 50},
      {SymbolSet::kSextants, 16, 25, 80, 25},   {SymbolSet::kQuadrants, 18, 30, 100, 40},
      {SymbolSet::kHalfBlocks, 16, 25, 80, 25},
      // Larger terminals: the cells around the graph in its background colour.
      {SymbolSet::kBraille, 18, 30, 120, 40},   {SymbolSet::kBraille, 16, 25, 132, 43},
      {SymbolSet::kSextants, 18, 60, 200, 60},
  };
  static const wchar_t* glyphs = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << int(c.set) << " at " << c.columns << "x" << c.lines);
    pc::Screen s = draw_graph(c.mode, c.rows);
    GraphicsChoice choice;
    choice.symbols = c.set;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    pc::terminal::GraphPresenter presenter(choice, glyphs, true);
    TerminalScreen terminal(c.columns, c.lines);
    render(presenter, s, c.columns, c.lines, &terminal);
    expect_cells_show_the_raster(s, presenter.layout(), c.set, terminal);
  }
}

// Each cell of a 16 x 16 screen holds one pattern of lit dots (cell n the
// pattern n): every pattern a set can show comes back as its own symbol, in
// the colour set and in colours the set-up can make (light red on magenta).
TEST(TerminalGraphics, EveryPatternOfDotsHasItsSymbol) {
  constexpr int kCells = 16, kCellWidth = 8, kCellHeight = 12;  // 12: rows of 2, 3 and 4 dots alike
  std::vector<pc::Cell> text(kCells * kCells, pc::Cell{0, 0});
  std::vector<uint8_t> pixels(size_t(kCells * kCellWidth) * size_t(kCells * kCellHeight), 0);
  pc::Screen s{};
  s.cells = s.text_layer = text.data();
  s.columns = s.rows = kCells;
  s.mode = 18;
  s.pixels = pixels.data();
  s.pixel_width = kCells * kCellWidth;
  s.pixel_height = kCells * kCellHeight;
  s.display_ready = true;
  uint32_t magenta_background[16];
  std::copy(std::begin(kPalette), std::end(kPalette), magenta_background);
  magenta_background[0] = 0x2A003F;
  magenta_background[2] = 0x15153F;
  const uint32_t* palettes[] = {kPalette, magenta_background};
  for (const uint32_t* palette : palettes) {
    for (SymbolSet set : {SymbolSet::kBraille, SymbolSet::kSextants, SymbolSet::kQuadrants, SymbolSet::kHalfBlocks,
                          SymbolSet::kAscii}) {
      s.palette = palette;
      int across = 0, down = 0;
      pc::terminal::dots_of(set, &across, &down);
      const int patterns = 1 << (across * down);
      std::fill(pixels.begin(), pixels.end(), uint8_t(0));
      for (int n = 0; n < patterns; ++n)
        for (int y = 0; y < kCellHeight; ++y)
          for (int x = 0; x < kCellWidth; ++x)
            if (n >> (y * down / kCellHeight * across + x * across / kCellWidth) & 1)
              pixels[size_t((n / kCells) * kCellHeight + y) * size_t(s.pixel_width) + size_t((n % kCells) * kCellWidth + x)] = 2;
      const pc::terminal::GraphLayout layout = pc::terminal::layout_graph(s, kCells, kCells);
      pc::terminal::SymbolRaster raster(set);
      std::vector<pc::terminal::SymbolCell> row(kCells);
      for (int r = 0; r * kCells < patterns; ++r) {
        raster.render_row(s, layout, r, row.data());
        for (int c = 0; c < kCells && r * kCells + c < patterns; ++c) {
          const int n = r * kCells + c;
          const char32_t ch = row[size_t(c)].ch;
          if (set == SymbolSet::kAscii) {
            // Lines as lines: a pair across is - or _, a pair down |, a diagonal / or \.
            static const std::map<int, char32_t> kLines = {{3, U'-'}, {12, U'_'}, {5, U'|'}, {10, U'|'}, {6, U'/'}, {9, U'\\'}};
            EXPECT_TRUE(ch > 0x20 && ch < 0x7F ? n != 0 : ch == U' ' && n == 0) << "pattern " << n;
            if (kLines.count(n)) {
              EXPECT_EQ(ch, kLines.at(n)) << "pattern " << n;
            }
          } else {
            EXPECT_EQ(dots_of_symbol(set, ch), n) << "set " << int(set) << ", pattern " << n << ": U+" << std::hex
                                                  << uint32_t(ch);
          }
          if (n) {
            EXPECT_EQ(row[size_t(c)].foreground, pc::terminal::rgb_of_palette_entry(palette[2]))
                << "set " << int(set) << ", pattern " << n;
          }
        }
      }
    }
  }
}

TEST(TerminalGraphics, ColoursFollowTheTerminalsDepth) {
  pc::Screen s = draw_graph(16, 25);
  struct Case {
    pc::terminal::ColourDepth depth;
    int kind;
  };
  for (const Case& c : {Case{pc::terminal::ColourDepth::k256, 1}, Case{pc::terminal::ColourDepth::k16, 0}}) {
    GraphicsChoice choice;
    choice.depth = c.depth;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    TerminalScreen terminal(80, 25);
    render(presenter, s, 80, 25, &terminal);
    const TerminalCell& title = terminal.cell(0, 0);
    ASSERT_EQ(title.ch, U'Z');
    ASSERT_EQ(title.fg_kind, c.kind);
    const uint32_t want_fg = c.kind == 1 ? uint32_t(pc::terminal::xterm256_of(rgb(1))) : uint32_t(pc::terminal::ansi16_of(rgb(1)));
    const uint32_t want_bg = c.kind == 1 ? uint32_t(pc::terminal::xterm256_of(rgb(0))) : uint32_t(pc::terminal::ansi16_of(rgb(0)));
    EXPECT_EQ(title.fg, want_fg);
    EXPECT_EQ(title.bg, want_bg);
    EXPECT_NE(want_fg, want_bg);
  }
  // Eight colours: the bright ones as bold, never a bright colour's number.
  {
    GraphicsChoice choice;
    choice.depth = pc::terminal::ColourDepth::k8;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    TerminalScreen terminal(80, 25);
    const std::string bytes = render(presenter, s, 80, 25, &terminal);
    const TerminalCell& title = terminal.cell(0, 0);
    EXPECT_EQ(title.fg_kind, 0);
    EXPECT_EQ(title.fg, 3u);  // light yellow: yellow, bold
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.bg, 4u);
    for (size_t at = bytes.find("\x1B["); at != std::string::npos; at = bytes.find("\x1B[", at + 2)) {
      const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      if (end == std::string::npos || bytes[end] != 'm') continue;
      std::istringstream numbers(bytes.substr(at + 2, end - at - 2));
      for (std::string n; std::getline(numbers, n, ';');)
        EXPECT_TRUE(n.empty() || std::stoi(n) < 38 || (std::stoi(n) >= 40 && std::stoi(n) <= 47))
            << "SGR " << bytes.substr(at + 2, end - at - 2);
    }
  }
  // No colours: not one colour sequence; the symbols and texts in the
  // terminal's own colours, and the cursor's cell and a box over the graph
  // (texts on a background of their own, row 21) alone in reverse video.
  {
    pc::g_set_marker(300, 100);
    pc::Screen marked = screen_now();
    std::vector<pc::Cell> with_box(marked.text_layer, marked.text_layer + marked.rows * marked.columns);
    const char box[] = "Code : #4";
    for (int c = 0; c < int(sizeof box) - 1; ++c) with_box[size_t(20 * marked.columns + c)] = pc::Cell{uint8_t(box[c]), 0x71};
    marked.cells = marked.text_layer = with_box.data();
    GraphicsChoice choice;
    choice.depth = pc::terminal::ColourDepth::kNone;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    TerminalScreen terminal(80, 25);
    render(presenter, marked, 80, 25, &terminal);
    int marked_row = 0, marked_column = 0;
    presenter.layout().cell_of_pixel(300, 100, &marked_row, &marked_column);
    int symbols = 0;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) {
        const TerminalCell& cell = terminal.cell(r, c);
        ASSERT_EQ(cell.fg_kind, -1) << r << "," << c;
        ASSERT_EQ(cell.bg_kind, -1) << r << "," << c;
        EXPECT_EQ(cell.reverse, (r == marked_row && c == marked_column) || (r == 20 && c < 9)) << r << "," << c;
        symbols += cell.ch >= 0x2800 && cell.ch <= 0x28FF;
      }
    EXPECT_GT(symbols, 300);
    EXPECT_EQ(terminal.text(0), "ZQ Y_scale : R Dual sinus");
    EXPECT_EQ(terminal.text(20).substr(0, 9), "Code : #4");
  }
  // The colour set in 16 colours: dark blue 4, light yellow 11, light green 10, light red 9 (ANSI order).
  EXPECT_EQ(pc::terminal::ansi16_of(rgb(0)), 4);
  EXPECT_EQ(pc::terminal::ansi16_of(rgb(1)), 11);
  EXPECT_EQ(pc::terminal::ansi16_of(rgb(2)), 10);
  EXPECT_EQ(pc::terminal::ansi16_of(rgb(3)), 9);
  EXPECT_EQ(pc::terminal::xterm256_of(0xFFFFFF), 231);
  EXPECT_EQ(pc::terminal::xterm256_of(0x000000), 16);
  EXPECT_EQ(pc::terminal::xterm256_of(0x808080), 244);
}

// A one-pixel step of the keyboard cross-hair: the sprite moves in the raster,
// the marker and the readout follow.
void step_cursor(int x, int y, const char* readout) {
  // Drawing the same cross twice in exclusive-or mode restores what was under it. That is how a
  // step erases the old sprite, so the erasing call must pass the same x and y as the drawing one.
  pc::g_set_write_mode(pc::kWriteXor);
  pc::g_drawing_colour(1);
  line(x + 8, y, x + 8, y + 16);
  line(x, y + 8, x + 16, y + 8);
  // The write mode stays in force until it is changed, and later drawing expects plain
  // replacement.
  pc::g_set_write_mode(pc::kWriteReplace);
  pc::g_set_marker(x + 8, y + 8);
  pc::g_text_colour(1);
  pc::g_set_text_position(pc::g_config().text_rows, 1);
  pc::g_text_window(1, 1, pc::g_config().text_rows, 80);
  // Set again after the window call, so the readout starts at the first column of the last row
  // whatever that call did to the position.
  pc::g_set_text_position(pc::g_config().text_rows, 1);
  pc::g_text_output(readout);
}

TEST(TerminalGraphics, ACursorStepWritesOnlyWhatChangedAndTheResultIsTheNewScreen) {
  draw_graph(16, 25);
  // Blanks the menu row first: the readout is shorter than the menu and would leave the end of it
  // standing.
  pc::g_set_text_position(25, 1);
  pc::g_text_output("                                                                                ");
  step_cursor(320, 175, "Cursor X =    255.750,  Cursor Y =      0.000");
  GraphicsChoice choice;
  choice.depth = pc::terminal::ColourDepth::kDirect;
  pc::terminal::GraphPresenter presenter(choice, nullptr, true);
  TerminalScreen terminal(80, 25);
  render(presenter, screen_now(), 80, 25, &terminal);
  // The first update paints the whole screen. This one shows that the presenter compares with what
  // it wrote before.
  EXPECT_TRUE(render(presenter, screen_now(), 80, 25, &terminal).empty()) << "nothing changed, nothing written";

  step_cursor(320, 175, "");  // erase the sprite (exclusive-or) ...
  step_cursor(321, 175, "Cursor X =    257.829,  Cursor Y =      0.000");  // ... and draw it a pixel right
  const std::string bytes = render(presenter, screen_now(), 80, 25, &terminal);
  EXPECT_FALSE(bytes.empty());
  // That is about one byte for each of the 2000 cells, while a single braille symbol already takes
  // three in UTF-8.
  EXPECT_LE(bytes.size(), 2048u);

  // A presenter without a past paints everything, so its terminal is the reference: a cell that
  // the step failed to refresh, such as one under the old cross-hair, differs from it.
  pc::terminal::GraphPresenter fresh(choice, nullptr, true);
  TerminalScreen expected(80, 25);
  render(fresh, screen_now(), 80, 25, &expected);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(terminal.cell(r, c).ch, expected.cell(r, c).ch) << r << "," << c;
      ASSERT_EQ(terminal.cell(r, c).fg, expected.cell(r, c).fg) << r << "," << c;
      ASSERT_EQ(terminal.cell(r, c).bg, expected.cell(r, c).bg) << r << "," << c;
    }
  // The marked cell is the one under the hot spot, in reverse.
  int row, column;
  // The marker of the last step: 321 + 8 and 175 + 8.
  presenter.layout().cell_of_pixel(329, 183, &row, &column);
  EXPECT_EQ(terminal.cell(row, column).bg, rgb(1));
  EXPECT_EQ(terminal.cell(row, column).fg, rgb(0));
}

TEST(TerminalGraphics, BrailleGraphMatchesItsGoldenDump) {
  pc::Screen s = draw_graph(16, 25);
  GraphicsChoice choice;
  pc::terminal::GraphPresenter presenter(choice, nullptr, true);
  TerminalScreen terminal(80, 25);
  render(presenter, s, 80, 25, &terminal);
  std::string dump;
  for (int r = 0; r < 25; ++r) dump += terminal.text(r) + "\n";
  const std::string path = std::string(CORVANE_SOURCE_DIR) + "/tests/pc/data/braille_graph.txt";
  std::ifstream in(path);
  // If the golden file cannot be opened this stays empty, so the comparison fails and the dump is
  // written out.
  std::stringstream golden;
  golden << in.rdbuf();
  // Written only on a mismatch, beside the golden file, so that the two can be compared.
  if (dump != golden.str()) std::ofstream(path + "-ACTUAL") << dump;
  EXPECT_EQ(dump, golden.str()) << "see " << path << "-ACTUAL";
}

TEST(TerminalGraphics, ChoiceOfImagesSymbolsAndColours) {
  using pc::terminal::ColourDepth;
  using pc::terminal::TerminalTraits;
  struct Case {
    const char* forced;
    TerminalTraits traits;
    bool da1_sixel;
    GraphicsChoice expected;
  };
  TerminalTraits plain;  // an xterm-256color without images
  TerminalTraits kitty = plain;
  kitty.kitty = true;
  kitty.direct_colour = true;
  TerminalTraits console = plain;
  console.linux_console = true;
  console.curses_colours = 8;
  TerminalTraits ascii = plain;
  ascii.utf8 = false;
  TerminalTraits sixteen = plain;  // xterm-16color
  sixteen.curses_colours = 16;
  TerminalTraits vt220 = plain;
  vt220.curses_colours = 0;
  TerminalTraits no_color = kitty;  // NO_COLOR in a terminal with every colour
  no_color.no_colour = true;
  // The colours are the terminal's own in every mode: a terminal with images
  // that says 8 colours gets 8 (its images have their own colours).
  const Case cases[] = {
      {nullptr, plain, false, {GraphicsKind::kSymbols, SymbolSet::kBraille, ColourDepth::k256}},
      {nullptr, plain, true, {GraphicsKind::kSixel, SymbolSet::kBraille, ColourDepth::k256}},
      {nullptr, kitty, true, {GraphicsKind::kKitty, SymbolSet::kBraille, ColourDepth::kDirect}},
      {nullptr, console, true, {GraphicsKind::kSymbols, SymbolSet::kHalfBlocks, ColourDepth::k8}},
      {nullptr, console, false, {GraphicsKind::kSymbols, SymbolSet::kHalfBlocks, ColourDepth::k8}},
      {nullptr, sixteen, false, {GraphicsKind::kSymbols, SymbolSet::kBraille, ColourDepth::k16}},
      {nullptr, vt220, false, {GraphicsKind::kSymbols, SymbolSet::kBraille, ColourDepth::kNone}},
      {nullptr, no_color, false, {GraphicsKind::kKitty, SymbolSet::kBraille, ColourDepth::kNone}},
      {"symbols", no_color, false, {GraphicsKind::kSymbols, SymbolSet::kBraille, ColourDepth::kNone}},
      {"halfblocks", plain, true, {GraphicsKind::kSymbols, SymbolSet::kHalfBlocks, ColourDepth::k256}},
      {"sextants", plain, false, {GraphicsKind::kSymbols, SymbolSet::kSextants, ColourDepth::k256}},
      {"symbols", kitty, false, {GraphicsKind::kSymbols, SymbolSet::kBraille, ColourDepth::kDirect}},
      {"sixel", plain, false, {GraphicsKind::kSixel, SymbolSet::kBraille, ColourDepth::k256}},
      {"iterm", plain, false, {GraphicsKind::kIterm, SymbolSet::kBraille, ColourDepth::k256}},
      {"kitty", console, false, {GraphicsKind::kKitty, SymbolSet::kHalfBlocks, ColourDepth::k8}},
      {"sixel", console, false, {GraphicsKind::kSixel, SymbolSet::kHalfBlocks, ColourDepth::k8}},
      {"nonsense", plain, true, {GraphicsKind::kSixel, SymbolSet::kBraille, ColourDepth::k256}},
      {"braille", ascii, false, {GraphicsKind::kSymbols, SymbolSet::kAscii, ColourDepth::k256}},
      {nullptr, ascii, false, {GraphicsKind::kSymbols, SymbolSet::kAscii, ColourDepth::k256}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::terminal::choose_graphics(c.forced, c.traits, c.da1_sixel), c.expected)
        << (c.forced ? c.forced : "(not forced)");
  EXPECT_TRUE(pc::terminal::should_ask_device_attributes(nullptr, plain));
  EXPECT_FALSE(pc::terminal::should_ask_device_attributes("symbols", plain));
  EXPECT_FALSE(pc::terminal::should_ask_device_attributes(nullptr, kitty));
  EXPECT_FALSE(pc::terminal::should_ask_device_attributes(nullptr, console));
}

TEST(TerminalGraphics, DeviceAttributesTellOfSixels) {
  struct Case {
    const char* reply;
    bool sixel;
  };
  const Case cases[] = {
      {"\x1B[?63;1;2;4;6;9;15;22c", true},   // xterm -ti vt340
      {"\x1B[?62;4c", true},
      {"\x1B[?1;2c", false},                  // a VT100 with advanced video
      {"\x1B[?64;1;2;6;9;15;18;21;22c", false},
      {"\x1B[?4c", false},                    // 4 as the class is no attribute
      {"\x1B[?62;14c", false},
      {"x\x1B[?62;1;4c", true},               // a key typed before the reply
      {"\x1B[?62;4", false},                  // cut short
      {"\x1B[62;4c", false},
  };
  // The message skips the first byte, which is ESC in each reply but the one with the typed key,
  // so that the rest prints as readable text.
  for (const Case& c : cases) EXPECT_EQ(pc::terminal::da1_reports_sixel(c.reply), c.sixel) << c.reply + 1;
}

TEST(TerminalGraphics, ImagesCarryTheRastersPixelsAndTheTextsStayCells) {
  struct Case {
    GraphicsKind kind;
    int lines;          // the terminal's lines: a sixel keeps off the last one
    int image_rows;
  };
  const Case cases[] = {{GraphicsKind::kSixel, 30, 29},
                        {GraphicsKind::kSixel, 32, 30},
                        {GraphicsKind::kKitty, 30, 30},
                        {GraphicsKind::kIterm, 30, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pc::terminal::name_of(c.kind) << " on " << c.lines << " lines");
    pc::Screen s = draw_graph(18, 30);
    GraphicsChoice choice;
    choice.kind = c.kind;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    presenter.set_cell_pixels(8, 16);  // the raster's own cells: one pixel for one
    TerminalScreen terminal(80, c.lines);
    render(presenter, s, 80, c.lines, &terminal);
    std::vector<int> rows_with_image;
    for (const TerminalImage& image : terminal.images()) {
      EXPECT_EQ(image.column, 0);
      ASSERT_EQ(image.width, 640);
      ASSERT_EQ(image.height % 16, 0);
      EXPECT_EQ(image.kitty, c.kind == GraphicsKind::kKitty);
      EXPECT_EQ(image.iterm, c.kind == GraphicsKind::kIterm);
      if (image.kitty) {
        EXPECT_NE(image.control.find("z=-1"), std::string::npos) << image.control;
        EXPECT_NE(image.control.find("o=z"), std::string::npos) << image.control;  // compressed
      }
      if (image.iterm) {  // stretched over its cells: the whole width, one row
        EXPECT_NE(image.control.find("width=80;height=1;"), std::string::npos) << image.control;
      }
      for (int r = 0; r < image.height / 16; ++r) rows_with_image.push_back(image.row + r);
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < 640; ++x) {
          const uint32_t want = rgb(s.pixels[(image.row * 16 + y) * 640 + x]);
          const uint32_t got = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
          for (int shift : {0, 8, 16})  // sixels come in the 240 fixed colours
            ASSERT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 20)
                << std::hex << got << " for " << want << std::dec << " at " << x << "," << image.row * 16 + y;
        }
    }
    std::sort(rows_with_image.begin(), rows_with_image.end());
    rows_with_image.erase(std::unique(rows_with_image.begin(), rows_with_image.end()), rows_with_image.end());
    ASSERT_EQ(int(rows_with_image.size()), c.image_rows);
    for (int r = 0; r < c.image_rows; ++r) EXPECT_EQ(rows_with_image[size_t(r)], r);
    // Texts are cells over the image: the title, and the menu rows below it.
    EXPECT_EQ(terminal.text(0), "ZQ Y_scale : R Dual sinus");
    EXPECT_EQ(terminal.text(29).substr(0, 11), "(H)ardcopy,");
    // A change in one band sends that band alone.
    pc::g_drawing_colour(3);
    pc::g_set_pixel(300, 5 * 16 + 3);
    const size_t before = terminal.images().size();
    render(presenter, screen_now(), 80, c.lines, &terminal);
    ASSERT_EQ(terminal.images().size(), before + 1);
    const TerminalImage& band = terminal.images().back();
    EXPECT_TRUE(band.row <= 5 && band.row + band.height / 16 > 5) << band.row;
  }
}

// A whole graph at 80 x 25 in each kind of image stays within 64 KB, and
// drawn again with nothing changed it costs nothing.
TEST(TerminalGraphics, AWholeGraphAsImagesStaysWithin64KB) {
  for (GraphicsKind kind : {GraphicsKind::kSixel, GraphicsKind::kKitty, GraphicsKind::kIterm}) {
    SCOPED_TRACE(pc::terminal::name_of(kind));
    const pc::Screen s = draw_graph(16, 25);
    GraphicsChoice choice;
    choice.kind = kind;
    choice.depth = pc::terminal::ColourDepth::k256;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    presenter.set_cell_pixels(8, 14);
    TerminalScreen terminal(80, 26);
    const std::string bytes = render(presenter, s, 80, 26, &terminal);
    int image_rows = 0;  // the cell rows the images cover
    for (const TerminalImage& image : terminal.images()) image_rows += image.height / 14;
    EXPECT_GE(image_rows, 25);
    EXPECT_LE(bytes.size(), 64u * 1024u);
    EXPECT_EQ(render(presenter, s, 80, 26, &terminal), "");
  }
}

// Told to show no colours, a terminal with images gets them in two: lit pixels
// white, the rest black.
TEST(TerminalGraphics, ImagesWithoutColoursAreBlackAndWhite) {
  for (GraphicsKind kind : {GraphicsKind::kSixel, GraphicsKind::kKitty, GraphicsKind::kIterm}) {
    SCOPED_TRACE(pc::terminal::name_of(kind));
    const pc::Screen s = draw_graph(16, 25);
    GraphicsChoice choice;
    choice.kind = kind;
    choice.depth = pc::terminal::ColourDepth::kNone;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    presenter.set_cell_pixels(8, 14);
    TerminalScreen terminal(80, 26);
    render(presenter, s, 80, 26, &terminal);
    ASSERT_FALSE(terminal.images().empty());
    long white = 0;
    for (const TerminalImage& image : terminal.images())
      for (uint32_t pixel : image.pixels) {
        ASSERT_TRUE(pixel == 0x000000u || pixel == 0xFFFFFFu) << std::hex << pixel;
        white += pixel == 0xFFFFFFu;
      }
    EXPECT_GT(white, 1000);
  }
}

// A terminal whose cells are not the raster's (640 x 350 in 8 x 14 cells) gets
// images of its own cell size, each pixel one of the lit colours of the raster
// pixels it covers or the background: nothing blended from two.
TEST(TerminalGraphics, ImagesAtTheTerminalsCellSizeKeepTheRastersColours) {
  struct Case {
    GraphicsKind kind;
    int cell_width, cell_height;  // 0: the terminal does not say
    int columns, lines;
  };
  const Case cases[] = {{GraphicsKind::kKitty, 8, 16, 80, 25}, {GraphicsKind::kKitty, 10, 21, 100, 40},
                        {GraphicsKind::kKitty, 0, 0, 80, 25},  {GraphicsKind::kSixel, 9, 19, 80, 26},
                        {GraphicsKind::kSixel, 0, 0, 80, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pc::terminal::name_of(c.kind) << " in cells of " << c.cell_width << "x" << c.cell_height);
    const pc::Screen s = draw_graph(16, 25);
    GraphicsChoice choice;
    choice.kind = c.kind;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    if (c.cell_width) presenter.set_cell_pixels(c.cell_width, c.cell_height);
    TerminalScreen terminal(c.columns, c.lines);
    render(presenter, s, c.columns, c.lines, &terminal);
    const pc::terminal::GraphLayout& l = presenter.layout();
    ASSERT_FALSE(terminal.images().empty());
    const int image_width = terminal.images().front().width;
    if (c.cell_width) {
      EXPECT_EQ(image_width, l.columns * c.cell_width);
    }
    long lit = 0;
    for (const TerminalImage& image : terminal.images()) {
      ASSERT_EQ(image.width, image_width);
      if (c.cell_height) {
        ASSERT_EQ(image.height % c.cell_height, 0);
      }
      // The raster rows of the image's cells, spread over its height.
      const int cell_rows = c.cell_height ? image.height / c.cell_height : image.height / 14;
      EXPECT_EQ(image.column, l.left);
      int x0, top, x1, y1, bottom;
      l.cell_pixels(image.row - l.top, 0, &x0, &top, &x1, &y1);
      l.cell_pixels(image.row - l.top + cell_rows - 1, 0, &x0, &y1, &x1, &bottom);
      for (int y = 0; y < image.height; ++y) {
        const int sy0 = top + y * (bottom - top) / image.height;
        const int sy1 = std::max(sy0 + 1, top + (y + 1) * (bottom - top) / image.height);
        for (int x = 0; x < image.width; ++x) {
          const int sx0 = x * s.pixel_width / image.width;
          const int sx1 = std::max(sx0 + 1, (x + 1) * s.pixel_width / image.width);
          std::set<uint32_t> box;
          for (int sy = sy0; sy < std::min(sy1, s.pixel_height); ++sy)
            for (int sx = sx0; sx < sx1; ++sx)
              if (s.pixels[sy * s.pixel_width + sx]) box.insert(rgb(s.pixels[sy * s.pixel_width + sx]));
          if (box.empty()) box.insert(rgb(0));
          else ++lit;
          const uint32_t got = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
          bool found = false;
          for (uint32_t want : box) {
            bool close = true;
            for (int shift : {0, 8, 16})  // sixels come in the 240 fixed colours
              close = close && std::abs(int(got >> shift & 0xFF) - int(want >> shift & 0xFF)) <= 20;
            found = found || close;
          }
          ASSERT_TRUE(found) << std::hex << got << std::dec << " at " << x << "," << y << " of the image at row "
                             << image.row;
        }
      }
    }
    EXPECT_GT(lit, 1000);
  }
}

// Axes with six ticks each, labelled where the plot routine puts its labels
// (the truncating cell arithmetic: a Y label ends two cells left of the axis
// cell, an X label two rows under it), each label anchored to its tick.
struct Tick {
  int x, y;
  bool y_axis;
  std::string label;
};
std::vector<Tick> draw_labelled_axes(int mode, int rows) {
  pc::start_headless("");
  EXPECT_NE(pc::g_set_mode_rows(mode, rows), 0);
  pc::g_remap_all_palette(kPalette);
  const pc::GraphicsConfig c = pc::g_config();
  const int left = 98, right = 590, top = c.height * 9 / 130, bottom = c.height * 99 / 130;
  const double rows_per_pixel = double(c.text_rows - 1) / (c.height - 1), columns_per_pixel = 79.0 / 639.0;
  std::vector<Tick> ticks;
  pc::g_drawing_colour(1);
  pc::g_text_colour(1);
  line(right, bottom, left, bottom);
  line(left, bottom, left, top);
  const char* y_labels[] = {"-1.510", "-0.906", "-0.302", "0.302", "0.906", "1.510"};
  const char* x_labels[] = {"0.000", "102.200", "204.400", "306.600", "408.800", "511.000"};
  for (int i = 0; i <= 5; ++i) {
    const int x = left + (right - left) * i / 5, y = bottom - (bottom - top) * i / 5;
    line(x, bottom - 3, x, bottom + 3);
    line(left - 6, y, left + 6, y);
    const int length_x = int(std::strlen(x_labels[i])), length_y = int(std::strlen(y_labels[i]));
    pc::g_set_text_position(int(bottom * rows_per_pixel + 1) + 2, int(x * columns_per_pixel + 1) - length_x / 2);
    pc::g_text_output(x_labels[i]);
    pc::g_anchor_last_text(x, bottom, pc::AnchorKind::kBelow);
    pc::g_set_text_position(int(y * rows_per_pixel + 1), int(left * columns_per_pixel + 1) - (length_y + 2));
    pc::g_text_output(y_labels[i]);
    pc::g_anchor_last_text(left, y, pc::AnchorKind::kLeftOf);
    ticks.push_back({x, bottom, false, x_labels[i]});
    ticks.push_back({left, y, true, y_labels[i]});
  }
  pc::g_set_text_position(c.text_rows, 1);
  pc::g_text_output("(H)ardcopy, (C)ursor, (Z)oom, (G)rid, (R)efresh, new_(S)cales, (E)xt., (Q)uit.");
  return ticks;
}

// Where a label shows on the terminal, or (-1, -1).
void find_label(const TerminalScreen& t, int lines, const std::string& label, int* row, int* column) {
  *row = *column = -1;
  for (int r = 0; r < lines; ++r) {
    const std::string text = t.text(r);
    for (size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
      const bool alone = (at == 0 || text[at - 1] == ' ') && (at + label.size() >= text.size() || text[at + label.size()] == ' ');
      if (alone) {
        *row = r;
        *column = int(at);
        return;
      }
    }
  }
}

TEST(TerminalGraphics, LabelsStayBesideTheirTicks) {
  struct Case {
    int mode, rows, columns, lines;
    GraphicsKind kind;
    pc::terminal::TerminalPixels pixels;
  };
  const Case cases[] = {
      {16, 25, 80, 25, GraphicsKind::kSymbols, {}},  {18, 30, 100, 30, GraphicsKind::kSymbols, {}},
      {18, 30, 160, 50, GraphicsKind::kSymbols, {}}, {18, 60, 200, 60, GraphicsKind::kSymbols, {}},
      {16, 25, 80, 25, GraphicsKind::kSixel, {8, 14, 0, 0}},  {18, 30, 100, 30, GraphicsKind::kSixel, {8, 16, 0, 0}},
      {18, 30, 160, 50, GraphicsKind::kSixel, {8, 16, 0, 0}}, {18, 60, 200, 60, GraphicsKind::kSixel, {6, 13, 1000, 1000}},
      {18, 60, 250, 70, GraphicsKind::kSymbols, {}},
      // The PC's own size centred on a taller terminal; a picture within a small limit.
      {18, 30, 80, 40, GraphicsKind::kSymbols, {}},   {16, 25, 80, 50, GraphicsKind::kSixel, {8, 14, 0, 0}},
      {18, 30, 80, 30, GraphicsKind::kSixel, {8, 16, 600, 400}}, {16, 25, 80, 25, GraphicsKind::kSixel, {0, 0, 600, 400}},
      {18, 30, 80, 30, GraphicsKind::kSixel, {0, 0, 600, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pc::terminal::name_of(c.kind) << " at " << c.columns << "x" << c.lines);
    const std::vector<Tick> ticks = draw_labelled_axes(c.mode, c.rows);
    const pc::Screen s = screen_now();
    GraphicsChoice choice;
    choice.kind = c.kind;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    if (c.pixels.cell_width) presenter.set_cell_pixels(c.pixels.cell_width, c.pixels.cell_height);
    presenter.set_image_limit(c.pixels.image_width_limit, c.pixels.image_height_limit);
    TerminalScreen terminal(c.columns, c.lines);
    render(presenter, s, c.columns, c.lines, &terminal);
    const pc::terminal::GraphLayout& l = presenter.layout();
    for (const Tick& tick : ticks) {
      SCOPED_TRACE(tick.label);
      int row = -1, column = -1;
      find_label(terminal, c.lines, tick.label, &row, &column);
      ASSERT_GE(row, 0) << "not shown";
      if (!l.scaled) {
        // The PC's own size: in the cells the text layer has it.
        const pc::Cell* at = s.cells + (row - l.top) * s.columns + (column - l.left);
        for (size_t i = 0; i < tick.label.size(); ++i) ASSERT_EQ(char(at[i].ch), tick.label[i]);
        continue;
      }
      int tick_row, tick_column, x0, y0, x1, y1;
      l.cell_of_pixel(tick.x, tick.y, &tick_row, &tick_column);
      tick_row += l.top;
      tick_column += l.left;
      if (tick.y_axis) {
        // On the row that shows the tick, ending two cells left of the axis.
        EXPECT_EQ(row, tick_row);
        EXPECT_EQ(column + int(tick.label.size()), tick_column - 2);
      } else {
        // Centred under the tick, clear of the axis's row.
        const int centre = column + int(tick.label.size()) / 2 - l.left;
        l.cell_pixels(0, centre, &x0, &y0, &x1, &y1);
        EXPECT_TRUE(tick.x >= x0 && tick.x < x1) << tick.x << " in " << x0 << ".." << x1;
        EXPECT_EQ(row, tick_row + 2);
      }
    }
    // The menu row across the terminal's last row.
    EXPECT_EQ(terminal.text(c.lines - 1).substr(0, 11), "(H)ardcopy,");
  }
}

// An error box as the window library writes it on the text page: 80 columns
// from `top`, six rows, in black on grey (code page 437 frame characters).
std::vector<pc::Cell> page_with_error_box(int top) {
  std::vector<pc::Cell> page(80 * 25, pc::kSeeThroughCell);
  const std::string inside[6] = {"", "", "Code : #4", "A div_by_zero or floating point error has occured !", "", ""};
  for (int r = 0; r < 6; ++r) {
    std::string text(80, ' ');
    if (r == 0 || r == 5) {
      text.assign(80, char(0xC4));
      text[0] = char(r == 0 ? 0xDA : 0xC0);
      text[79] = char(r == 0 ? 0xBF : 0xD9);
      const std::string label = r == 0 ? " Error " : " (A)cknowledge  or  (H)elp ";
      text.replace(r == 0 ? 1 : 26, label.size(), label);
    } else {
      text[0] = text[79] = char(0xB3);
      text.replace(2, inside[r].size(), inside[r]);
    }
    for (int c = 0; c < 80; ++c) page[size_t((top + r) * 80 + c)] = pc::Cell{uint8_t(text[size_t(c)]), 0x70};
  }
  return page;
}

// A box over a graph stays a box: its rows one under the other and its columns
// side by side, on an enlarged graph at the terminal's bottom (where the text
// screen has it) and centred across it; around it the graph as without it, and
// once it is gone the graph whole again.
TEST(TerminalGraphics, ABoxOverAnEnlargedGraphStaysTogether) {
  struct Case {
    int rows, columns, lines;
    GraphicsKind kind;
    pc::terminal::TerminalPixels pixels;
    int page_row;          // the box's first row on the text page
    int top, left;         // where its first row shows
  };
  const Case cases[] = {
      {30, 80, 30, GraphicsKind::kSymbols, {}, 19, 24, 0},   // the PC's own cells
      {30, 100, 30, GraphicsKind::kSixel, {8, 16, 0, 0}, 19, 24, 0},
      {30, 160, 50, GraphicsKind::kSymbols, {}, 19, 44, 40},
      {30, 160, 50, GraphicsKind::kSixel, {8, 16, 0, 0}, 19, 44, 40},
      {60, 200, 60, GraphicsKind::kSixel, {6, 13, 1000, 1000}, 19, 54, 60},
      {60, 250, 70, GraphicsKind::kSymbols, {}, 8, 53, 85},  // a box in the page's middle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pc::terminal::name_of(c.kind) << " at " << c.columns << "x" << c.lines);
    draw_labelled_axes(18, c.rows);
    GraphicsChoice choice;
    choice.kind = c.kind;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    auto presenter_for = [&] {
      auto p = std::make_unique<pc::terminal::GraphPresenter>(choice, nullptr, true);
      if (c.pixels.cell_width) p->set_cell_pixels(c.pixels.cell_width, c.pixels.cell_height);
      p->set_image_limit(c.pixels.image_width_limit, c.pixels.image_height_limit);
      return p;
    };
    // The graph as it shows without a box.
    const pc::Screen plain = screen_now();
    auto fresh_presenter = presenter_for();
    TerminalScreen fresh(c.columns, c.lines);
    render(*fresh_presenter, plain, c.columns, c.lines, &fresh);
    const pc::terminal::GraphLayout l = fresh_presenter->layout();
    std::vector<bool> text_cell(size_t(c.columns) * size_t(c.lines), false);
    for (const auto& t : pc::terminal::place_texts(plain, l)) text_cell[size_t(t.row) * size_t(c.columns) + size_t(t.column)] = true;

    const std::vector<pc::Cell> page = page_with_error_box(c.page_row);
    pc::Screen boxed = screen_now();
    ASSERT_TRUE(pc::overlay_text_page(&boxed, page.data(), true, 16));
    auto presenter = presenter_for();
    TerminalScreen terminal(c.columns, c.lines);
    render(*presenter, plain, c.columns, c.lines, &terminal);
    render(*presenter, boxed, c.columns, c.lines, &terminal);
    for (int r = 0; r < 6; ++r)
      for (int col = 0; col < 80; ++col) {
        const pc::Cell want = page[size_t((c.page_row + r) * 80 + col)];
        const TerminalCell& got = terminal.cell(c.top + r, c.left + col);
        ASSERT_EQ(got.ch, pc::cp437_to_unicode(want.ch)) << "box row " << r << " column " << col << ": "
                                                         << terminal.text(c.top + r);
        ASSERT_EQ(got.fg, rgb(0)) << r << "," << col;
        ASSERT_EQ(got.bg, rgb(7)) << r << "," << col;
      }
    // Around the box, the graph's cells as without it (the texts aside: those
    // the box covers on the text layer go with it).
    for (int r = 0; r < c.lines; ++r)
      for (int col = 0; col < c.columns; ++col) {
        const bool in_box = r >= c.top && r < c.top + 6 && col >= c.left && col < c.left + 80;
        if (in_box || text_cell[size_t(r) * size_t(c.columns) + size_t(col)]) continue;
        ASSERT_EQ(terminal.cell(r, col).ch, fresh.cell(r, col).ch) << r << "," << col;
        ASSERT_EQ(terminal.cell(r, col).bg, fresh.cell(r, col).bg) << r << "," << col;
      }
    const size_t images_with_box = terminal.images().size();

    // The box gone: every cell as without it; under an image, its rows sent again.
    render(*presenter, screen_now(), c.columns, c.lines, &terminal);
    std::vector<bool> resent(size_t(c.lines), false);
    for (size_t i = images_with_box; i < terminal.images().size(); ++i) {
      const TerminalImage& band = terminal.images()[i];
      const int cell_height = c.pixels.cell_height ? c.pixels.cell_height : 16;
      for (int r = band.row; r < band.row + band.height / cell_height && r < c.lines; ++r) resent[size_t(r)] = true;
    }
    for (int r = 0; r < c.lines; ++r)
      for (int col = 0; col < c.columns; ++col) {
        if (fresh.cell(r, col).ch == U' ' && fresh.cell(r, col).fg_kind == -1 && resent[size_t(r)]) continue;
        ASSERT_EQ(terminal.cell(r, col).ch, fresh.cell(r, col).ch) << r << "," << col << ": " << terminal.text(r);
      }
    if (c.kind != GraphicsKind::kSymbols) {
      for (int r = c.top; r < c.top + 6 && r < l.top + l.rows - 1; ++r) EXPECT_TRUE(resent[size_t(r)]) << "row " << r;
    }
  }
}

// In an image the cross-hair shows as the PC draws it: the user's cursor marks
// no cell over it. Symbols mark the cell under it in reverse.
TEST(TerminalGraphics, TheCursorMarksACellOfSymbolsOnly) {
  for (GraphicsKind kind : {GraphicsKind::kSixel, GraphicsKind::kKitty, GraphicsKind::kIterm, GraphicsKind::kSymbols}) {
    SCOPED_TRACE(pc::terminal::name_of(kind));
    std::string written[2];
    for (bool marker : {false, true}) {
      draw_graph(18, 30);
      step_cursor(320, 200, "Cursor X =    255.750,  Cursor Y =      0.000");
      if (!marker) pc::g_hide_marker();
      GraphicsChoice choice;
      choice.kind = kind;
      choice.depth = pc::terminal::ColourDepth::kDirect;
      pc::terminal::GraphPresenter presenter(choice, nullptr, true);
      presenter.set_cell_pixels(8, 16);
      written[marker] = presenter.update(screen_now(), 120, 40);
      ASSERT_FALSE(written[marker].empty());
    }
    if (kind == GraphicsKind::kSymbols) {
      EXPECT_NE(written[0], written[1]);
    } else {
      EXPECT_EQ(written[0], written[1]);
    }
  }
}

// What cells show after `bytes`, written from the top left: each printable
// character as written ('\0' for none), and in `sets` '0' where it was written
// in the line-drawing set (ESC ( 0), 'B' otherwise. Cursor moves (CSI r ; c H)
// are followed; other control sequences and images (DCS ... ST) are skipped.
std::vector<std::string> cells_written(const std::string& bytes, int columns, int lines, std::vector<std::string>* sets,
                                       bool* line_drawing_left_on) {
  std::vector<std::string> rows(size_t(lines), std::string(size_t(columns), '\0'));
  sets->assign(size_t(lines), std::string(size_t(columns), ' '));
  bool line_drawing = false;
  int row = 0, column = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch == '\x1B' && i + 1 < bytes.size()) {
      const char next = bytes[i + 1];
      if (next == '(' && i + 2 < bytes.size()) {
        line_drawing = bytes[i + 2] == '0';
        i += 2;
      } else if (next == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end < bytes.size() && bytes[end] == 'H' && std::sscanf(bytes.c_str() + i + 2, "%d;%d", &row, &column) == 2) {
          --row;
          --column;
        }
        i = end;
      } else if (next == 'P' || next == '_') {
        const size_t end = bytes.find("\x1B\\", i + 2);
        i = end == std::string::npos ? bytes.size() : end + 1;
      } else {
        ++i;
      }
      continue;
    }
    if (static_cast<unsigned char>(ch) < 0x20) continue;
    if (row >= 0 && row < lines && column >= 0 && column < columns) {
      rows[size_t(row)][size_t(column)] = ch;
      (*sets)[size_t(row)][size_t(column)] = line_drawing ? '0' : 'B';
    }
    ++column;
  }
  *line_drawing_left_on = line_drawing;
  return rows;
}

// Without UTF-8 a box over a graph (the error box) has its frame in the
// terminal's line-drawing set, as a text screen has, and its other
// characters in ASCII; no byte beyond ASCII goes out, in symbols or an image.
TEST(TerminalGraphics, ABoxOverAGraphWithoutUtf8IsFramedInLineDrawing) {
  char letters[256] = {};
  letters[0xDA] = 'l', letters[0xC4] = 'q', letters[0xBF] = 'k', letters[0xB3] = 'x';
  for (GraphicsKind kind : {GraphicsKind::kSymbols, GraphicsKind::kSixel}) {
    SCOPED_TRACE(pc::terminal::name_of(kind));
    draw_graph(16, 25);
    pc::g_text_colour(1);
    pc::g_set_text_position(20, 1);
    pc::g_text_output("\xDA\xC4\xC4 Error \xC4\xBF");
    pc::g_set_text_position(21, 1);
    pc::g_text_output("\xB3 Code : #4 \x81 \xB3");
    GraphicsChoice choice;
    choice.kind = kind;
    choice.symbols = SymbolSet::kAscii;
    choice.depth = pc::terminal::ColourDepth::k8;
    pc::terminal::GraphPresenter presenter(choice, nullptr, false);
    presenter.set_cell_pixels(8, 16);
    presenter.set_line_drawing(letters, "\x1B(0", "\x1B(B");
    const std::string bytes = presenter.update(screen_now(), 80, 25);
    bool left_on = true;
    std::vector<std::string> sets;
    const std::vector<std::string> rows = cells_written(bytes, 80, 25, &sets, &left_on);
    EXPECT_EQ(rows[19].substr(0, 12), "lqq Error qk") << testing::PrintToString(rows[19]);
    EXPECT_EQ(sets[19].substr(0, 12), "000BBBBBBB00");
    EXPECT_EQ(rows[20].substr(0, 15), "x Code : #4 # x") << testing::PrintToString(rows[20]);
    EXPECT_EQ(sets[20].substr(0, 15), "0BBBBBBBBBBBBB0");
    EXPECT_EQ(rows[23].substr(0, 10), "Select int");
    EXPECT_EQ(sets[23].substr(0, 10), "BBBBBBBBBB");
    EXPECT_FALSE(left_on) << "the terminal is left in its line-drawing set";
    size_t high = 0;
    for (char ch : bytes) high += static_cast<unsigned char>(ch) >= 0x80;
    EXPECT_EQ(high, 0u);
  }
}

// The mouse driver's pointer is no part of the raster: an image shows it drawn
// in, its tip on the pointer's pixel, and nothing of it once it hides.
TEST(TerminalGraphics, AnImageShowsTheMousePointer) {
  for (GraphicsKind kind : {GraphicsKind::kSixel, GraphicsKind::kKitty}) {
    SCOPED_TRACE(pc::terminal::name_of(kind));
    const pc::Screen plain = draw_graph(18, 30);
    GraphicsChoice choice;
    choice.kind = kind;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    presenter.set_cell_pixels(8, 16);  // one image pixel for one raster pixel
    TerminalScreen terminal(80, 32);
    render(presenter, plain, 80, 32, &terminal);
    // The pixels of the terminal's images where (x, y) of the raster shows, the latest image on top.
    auto shown_at = [&](int x, int y) {
      uint32_t colour = 0xFF000000u;
      for (const TerminalImage& image : terminal.images()) {
        const int ix = x - image.column * 8, iy = y - image.row * 16;
        if (ix >= 0 && iy >= 0 && ix < image.width && iy < image.height) colour = image.pixels[size_t(iy) * size_t(image.width) + size_t(ix)];
      }
      return colour;
    };
    const int x = 250, y = 120;  // blank background in the graph
    ASSERT_EQ(plain.pixels[y * 640 + x], 0);
    ASSERT_EQ(plain.pixels[(y + 5) * 640 + x + 2], 0);
    pc::g_set_marker(x, y, true);
    render(presenter, screen_now(), 80, 32, &terminal);
    EXPECT_FALSE(near_colour(shown_at(x, y), rgb(0))) << std::hex << shown_at(x, y);
    EXPECT_FALSE(near_colour(shown_at(x + 2, y + 5), rgb(0))) << "the arrow below its tip";
    EXPECT_TRUE(near_colour(shown_at(x - 2, y + 5), rgb(0))) << "nothing left of its tip";
    EXPECT_EQ(screen_now().pixels[y * 640 + x], 0) << "the raster keeps no pointer";
    pc::g_hide_marker();
    render(presenter, screen_now(), 80, 32, &terminal);
    EXPECT_TRUE(near_colour(shown_at(x, y), rgb(0))) << std::hex << shown_at(x, y);
    EXPECT_TRUE(near_colour(shown_at(x + 2, y + 5), rgb(0)));
  }
}

// Images fill the graph's area; every other cell of the terminal is a blank
// in the background colour, and the menu rows run across the terminal's last two.
TEST(TerminalGraphics, ImagesSitInATerminalPaintedInTheBackground) {
  struct Case {
    GraphicsKind kind;
    int rows, columns, lines;
  };
  const Case cases[] = {{GraphicsKind::kSixel, 30, 120, 40}, {GraphicsKind::kKitty, 25, 132, 43},
                        {GraphicsKind::kSixel, 60, 200, 60}, {GraphicsKind::kIterm, 30, 132, 43}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << pc::terminal::name_of(c.kind) << " at " << c.columns << "x" << c.lines);
    const pc::Screen s = draw_graph(c.rows == 25 ? 16 : 18, c.rows);
    GraphicsChoice choice;
    choice.kind = c.kind;
    choice.depth = pc::terminal::ColourDepth::kDirect;
    pc::terminal::GraphPresenter presenter(choice, nullptr, true);
    presenter.set_cell_pixels(8, 16);
    TerminalScreen terminal(c.columns, c.lines);
    const std::string bytes = render(presenter, s, c.columns, c.lines, &terminal);
    const pc::terminal::GraphLayout& l = presenter.layout();
    ASSERT_TRUE(l.scaled);
    // The rows an image covers: the graph's, but for a sixel never the last line.
    const int image_end = l.top + l.rows - (c.kind == GraphicsKind::kSixel && l.top + l.rows == c.lines ? 1 : 0);
    std::vector<bool> imaged(size_t(c.lines) * size_t(c.columns), false);
    if (c.kind == GraphicsKind::kIterm) {
      EXPECT_NE(bytes.find("\x1B]1337;File="), std::string::npos);
      for (int r = l.top; r < image_end; ++r)
        for (int col = l.left; col < l.left + l.columns; ++col) imaged[size_t(r) * size_t(c.columns) + size_t(col)] = true;
    }
    for (const TerminalImage& image : terminal.images()) {
      EXPECT_EQ(image.column, l.left);
      EXPECT_EQ(image.width, l.columns * 8);
      for (int r = image.row; r < image.row + image.height / 16; ++r) {
        ASSERT_TRUE(r >= l.top && r < image_end) << "an image on row " << r;
        for (int col = l.left; col < l.left + l.columns; ++col) imaged[size_t(r) * size_t(c.columns) + size_t(col)] = true;
      }
    }
    for (int r = 0; r < c.lines; ++r)
      for (int col = 0; col < c.columns; ++col) {
        if (imaged[size_t(r) * size_t(c.columns) + size_t(col)]) continue;
        const TerminalCell& cell = terminal.cell(r, col);
        ASSERT_EQ(cell.bg_kind, 2) << "a cell left unpainted at " << r << "," << col;
        ASSERT_EQ(cell.bg, rgb(0)) << r << "," << col;
        if (r < c.lines - 2 && r != l.top) {
          ASSERT_EQ(cell.ch, U' ') << r << "," << col;
        }
      }
    for (int r = l.top; r < image_end; ++r) {
      bool covered = true;
      for (int col = l.left; col < l.left + l.columns; ++col) covered = covered && imaged[size_t(r) * size_t(c.columns) + size_t(col)];
      ASSERT_TRUE(covered) << "graph row " << r << " has no image";
    }
    EXPECT_EQ(terminal.text(l.top).substr(size_t(l.left), 25), "ZQ Y_scale : R Dual sinus");
    EXPECT_EQ(terminal.text(c.lines - 2), "Select interactive graphic menu :");
    EXPECT_EQ(terminal.text(c.lines - 1).substr(0, 11), "(H)ardcopy,");
  }
}

TEST(TerminalGraphics, TheLargestSixelIsReadFromTheTerminalsReply) {
  struct Case {
    const char* reply;
    bool read;
    int width, height;
  };
  const Case cases[] = {
      {"\x1B[?2;0;1000;1000S", true, 1000, 1000}, {"\x1B[?2;0;600;390S", true, 600, 390},
      {"\x1B[?2;3;0S", false, 0, 0},              // an error status
      {"\x1B[?1;0;256S", false, 0, 0},            // the colour registers
      {"\x1B[?2;0;1000;1000", false, 0, 0},      // cut short
      {"\x1B[?2;0;1000;1000Sx", false, 0, 0},     {"\x1B[?2;0;0;800S", false, 0, 0},
  };
  for (const Case& c : cases) {
    int width = 0, height = 0;
    EXPECT_EQ(pc::terminal::sixel_geometry_of(c.reply, &width, &height), c.read) << c.reply + 1;
    EXPECT_EQ(width, c.width) << c.reply + 1;
    EXPECT_EQ(height, c.height) << c.reply + 1;
  }
}

}  // namespace

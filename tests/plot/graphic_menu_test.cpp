// The interactive graphic menu: its two rows, the keyboard cursor and readout,
// zoom by two corners, refresh, new scales typed in, the grid, the hard copy
// and the extension routine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/bitmap_font.h"
#include "pc/graphics.h"
#include "pc/png_file.h"
#include "plot/plot_graph.h"
#include "plot_fixture.h"

namespace {

struct Window {
  double x_min, x_max, y_min, y_max;
};
std::vector<Window> drawn_windows;
int extension_runs = 0;
uint16_t style_in_extension = 0;

void record_window() {
  drawn_windows.push_back({params.plot.x_min, params.plot.x_max, params.plot.y_min, params.plot.y_max});
}
void extension() {
  ++extension_runs;
  style_in_extension = pc::g_line_style();
}

std::string formatted(const char* format, double a, double b) {
  char text[128];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

class GraphicMenuTest : public PlotTest {
 protected:
  void begin(const std::string& keys, PlotRoutine ext = nullptr) {
    start_plot(keys);
    drawn_windows.clear();
    extension_runs = 0;
    set_plot_routines(record_window, nullptr, ext);
  }
  int plot(const std::string& keys, PlotRoutine ext = nullptr, int16_t printer = 0, Window w = {0, 1023, -1, 1}) {
    begin(keys, ext);
    return plot_graph(w.x_min, w.x_max, w.y_min, w.y_max, 0, printer);
  }
};

TEST_F(GraphicMenuTest, MenuTakesTheTwoBottomRowsAndRunsTheExtension) {
  ASSERT_EQ(plot("E<F10>Q"), 0);  // no extension installed: the menu again
  const PlotSnapshot& s = plot_snapshots.at(0);
  EXPECT_EQ(s.row(29).substr(0, 34), "Select interactive graphic menu : ");
  EXPECT_EQ(s.row(30).substr(0, 79),
            "(H)ardcopy, (C)ursor, (Z)oom, (G)rid, (R)efresh, new_(S)cales, (E)xt., (Q)uit. ");
  EXPECT_EQ(int(s.plot.sprite_offset_x), 8);
  EXPECT_EQ(int(s.plot.sprite_offset_y), 8);

  ASSERT_EQ(plot("EeXQ", extension), 0);
  EXPECT_EQ(extension_runs, 2);
  EXPECT_EQ(drawn_windows.size(), 1u);  // no redraw for E or an unknown key
}

TEST_F(GraphicMenuTest, ReadoutCursorReportsTheHotSpotUnlimited) {
  // 15 steps of 15 pixels up put the hot spot above the window, still on the screen.
  const std::string up(15, '8');
  ASSERT_EQ(plot("C<Enter><F10><Right><Right><Down><Enter><F10>" + up + "<Enter><F10>QQ"), 0);
  const ExpectedMapping m(0, 1023, -1, 1, 640, 480);
  ASSERT_EQ(plot_snapshots.size(), 3u);
  const char* format = "Cursor X = %10.3lf,  Cursor Y = %10.3lf";
  EXPECT_EQ(plot_snapshots[0].row(29).substr(0, 76),
            "Move cursor using [ Arrows, or <SHIFT> Arrows ], then <RETURN>, or (Q)uit   ");
  struct Case {
    int x, y;
  } hot_spots[] = {{328, 248}, {330, 249}, {330, 249 - 15 * 15}};
  for (size_t i = 0; i < 3; ++i) {
    const Case& c = hot_spots[i];
    const std::string expected = formatted(format, m.wx(c.x), m.wy(c.y));
    EXPECT_EQ(plot_snapshots[i].row(30).substr(0, expected.size() + 1), expected + " ") << i;
  }
  EXPECT_GT(m.wy(249 - 15 * 15), 1.0);  // the last one lies above y_max
}

TEST_F(GraphicMenuTest, EveryCursorKeyMovesTheHotSpotByItsStep) {
  // The sprite starts with its top left corner at the screen centre (320, 240);
  // its hot spot is 8 pixels right and below.
  struct Case {
    const char* keys;
    int dx, dy;
  } cases[] = {
      {"C<Left>", -1, 0},       {"C<Right>", 1, 0},      {"C<Up>", 0, -1},         {"C<Down>", 0, 1},
      {"C4", -15, 0},           {"c6", 15, 0},           {"C8", 0, -15},           {"C2", 0, 15},
      {"C<C-Left>", -15, 0},    {"C<C-Right>", 15, 0},   {"C<C-Up>", 0, -15},      {"C<C-Down>", 0, 15},
      {"CX<Home>5", 0, 0},      {"C<Right><Enter><Right>", 2, 0},  // the readout goes on from where it was
      {"Zq<Left>Q", -1, 0},     // the corner cursor does not quit on Q
  };
  for (const Case& c : cases) {
    ASSERT_EQ(plot(std::string(c.keys) + "<Enter><F10><Enter>QQ"), c.keys[0] == 'Z' ? 2 : 0) << c.keys;
    ASSERT_EQ(plot_snapshots.size(), 1u) << c.keys;
    const PlotState state = plot_snapshots[0].plot;
    EXPECT_EQ(int(state.hot_spot_x), 328 + c.dx) << c.keys;
    EXPECT_EQ(int(state.hot_spot_y), 248 + c.dy) << c.keys;
  }
}

TEST_F(GraphicMenuTest, SpriteIsExclusiveOrAndRemovedOnQuit) {
  ASSERT_EQ(plot("<F10>C<Right><F10><Right>4<Down>8Q<F10>Q"), 0);
  ASSERT_EQ(plot_snapshots.size(), 3u);
  const PlotSnapshot &before = plot_snapshots[0], &shown = plot_snapshots[1], &after = plot_snapshots[2];
  // The cross-hair at top left (321, 240): lines at x = 329 and y = 248, 18 pixels long.
  for (int d = 0; d <= 17; ++d) {
    EXPECT_EQ(shown.pixel(329, 240 + d), before.pixel(329, 240 + d) ^ 1) << d;
    EXPECT_EQ(shown.pixel(321 + d, 248), before.pixel(321 + d, 248) ^ 1) << d;
  }
  EXPECT_EQ(shown.pixel(328, 240), before.pixel(328, 240));
  EXPECT_EQ(after.pixels, before.pixels);
}

TEST_F(GraphicMenuTest, ZoomSetsTheCornersAndRefreshBringsBackTheEntryWindow) {
  const ExpectedMapping m(0, 1023, -1, 1, 640, 480);
  ASSERT_EQ(plot("Z<Enter>666666888888<Enter>RQ"), 0);
  ASSERT_EQ(drawn_windows.size(), 3u);
  EXPECT_NEAR(drawn_windows[1].x_min, m.wx(328), 1e-9);
  EXPECT_NEAR(drawn_windows[1].y_min, m.wy(248), 1e-9);
  EXPECT_NEAR(drawn_windows[1].x_max, m.wx(328 + 90), 1e-9);
  EXPECT_NEAR(drawn_windows[1].y_max, m.wy(248 - 90), 1e-9);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(drawn_windows[i].x_min, 0);
    EXPECT_EQ(drawn_windows[i].x_max, 1023);
    EXPECT_EQ(drawn_windows[i].y_min, -1);
    EXPECT_EQ(drawn_windows[i].y_max, 1);
  }

  // A corner outside the window is held at its edge: 20 steps left put it left of x_min.
  ASSERT_EQ(plot("Z" + std::string(20, '4') + "<Enter>888<Enter>Q"), 0);
  ASSERT_EQ(drawn_windows.size(), 2u);
  EXPECT_EQ(drawn_windows[1].x_min, 0);
  EXPECT_NEAR(drawn_windows[1].y_min, m.wy(248), 1e-9);

  // A second corner left of the first leaves an empty window: the graph ends with 2.
  EXPECT_EQ(plot("Z<Enter>444<Enter>"), 2);
  EXPECT_EQ(pc::video_mode(), 3);
}

TEST_F(GraphicMenuTest, NewScalesAreAskedWithinBounds) {
  struct Case {
    const char* keys;
    Window expected;
  } cases[] = {
      // X maximum 2000 is above the entry maximum: asked again, "/" keeps it.
      {"S100<Enter>2000<Enter>/<Enter>-0.5<Enter><Enter>Q", {100, 1023, -0.5, 1}},
      {"S<Enter>12<BS>0<Enter>-3e2<Enter>7.25<Enter>Q", {0, 10, -300, 7.25}},
      // Y minimum above Y maximum: the entry window comes back.
      {"S<Enter><Enter>5<Enter><Enter>Q", {0, 1023, -1, 1}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(plot(c.keys), 0) << c.keys;
    ASSERT_EQ(drawn_windows.size(), 2u) << c.keys;
    EXPECT_EQ(drawn_windows[1].x_min, c.expected.x_min) << c.keys;
    EXPECT_EQ(drawn_windows[1].x_max, c.expected.x_max) << c.keys;
    EXPECT_EQ(drawn_windows[1].y_min, c.expected.y_min) << c.keys;
    EXPECT_EQ(drawn_windows[1].y_max, c.expected.y_max) << c.keys;
  }
}

TEST_F(GraphicMenuTest, NumericPromptShowsTheDefaultAndTypingReplacesIt) {
  ASSERT_EQ(plot("S<F10>7<F10><Enter><Enter><Enter><Enter>Q", nullptr, 0, {-50.25, 100, -1, 1}), 0);
  ASSERT_EQ(plot_snapshots.size(), 2u);
  const std::string prompt = "X Axis minimum [ -50.25,100 ] =";
  EXPECT_EQ(plot_snapshots[0].row(30).substr(0, prompt.size()), prompt);
  EXPECT_EQ(plot_snapshots[0].row(30).substr(49, 10), "-50.25    ");
  EXPECT_EQ(plot_snapshots[1].row(30).substr(49, 10), "7         ");
  EXPECT_EQ(drawn_windows.at(1).x_min, 7);
}

TEST_F(GraphicMenuTest, GridIsDottedAndKeepsTheLineStyle) {
  ASSERT_EQ(plot("G<F10>EQ", extension), 0);
  const ExpectedMapping m(0, 1023, -1, 1, 640, 480);
  const PlotSnapshot& s = plot_snapshots.at(0);
  const int row = m.py(-1 + 2 * 0.4), column = m.px(3 * 204.6);
  int lit_row = 0, lit_column = 0;
  for (int x = m.px(0) + 10; x < m.px(1023) - 10; ++x) lit_row += s.pixel(x, row) == 1;
  for (int y = m.py(1) + 10; y < m.py(-1) - 10; ++y) lit_column += s.pixel(column, y) == 1;
  const int width = m.px(1023) - m.px(0) - 20, height = m.py(-1) - m.py(1) - 20;
  EXPECT_NEAR(lit_row, width / 2, 8);
  EXPECT_NEAR(lit_column, height / 2, 8);
  EXPECT_EQ(s.pixel(m.px(100), m.py(0.5)), 0);
  EXPECT_EQ(style_in_extension, 0xFFFF);
}

TEST_F(GraphicMenuTest, HardCopyWritesTheRasterInBlackAndWhite) {
  begin("<F10>HH<F10>Q");
  params.plot.palette[0] = 0x00050A0F;
  ASSERT_EQ(plot_graph(0, 1023, -1, 1, 0, 1), 0);
  ASSERT_EQ(plot_snapshots.size(), 2u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(plot_snapshots[1].palette[i], plot_snapshots[0].palette[i]) << i;
  EXPECT_EQ(plot_snapshots[0].palette[0], 0x00050A0Fu);

  // The texts of the graph (its tick labels) are in the picture in the 8 x 16
  // font, white on black, in the cells where they were placed; the menu rows
  // were cleared for the print.
  const PlotSnapshot& shown = plot_snapshots[0];
  const pc::BitmapFont* font = pc::cp437_font(16);
  ASSERT_NE(font, nullptr);
  for (const char* name : {"zqhard000.png", "zqhard001.png"}) {
    pc::Picture picture;
    ASSERT_TRUE(pc::read_png(name, &picture)) << name;
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    EXPECT_EQ(picture.at(300, 365), 0xFFFFFFu);  // the bottom edge
    EXPECT_EQ(picture.at(300, 200), 0x000000u);
    int text_cells = 0;
    for (int r = 1; r <= 28; ++r)
      for (int c = 1; c <= 80; ++c) {
        const uint8_t ch = shown.layer[static_cast<size_t>(r - 1) * 80 + (c - 1)].ch;
        if (ch == 0) continue;
        ++text_cells;
        for (int y = 0; y < 16; ++y)
          for (int x = 0; x < 8; ++x)
            ASSERT_EQ(picture.at((c - 1) * 8 + x, (r - 1) * 16 + y), font->pixel(ch, x, y) ? 0xFFFFFFu : 0u)
                << name << " cell " << r << "," << c;
      }
    EXPECT_GE(text_cells, 12 * 5);  // six labels of five characters on each axis at least
    for (int y = 28 * 16; y < 480; ++y)
      for (int x = 0; x < 640; ++x) ASSERT_EQ(picture.at(x, y), 0u) << "menu rows at " << x << "," << y;
  }
  EXPECT_FALSE(std::filesystem::exists("zqhard002.png"));

  ASSERT_EQ(plot("HQ", nullptr, 0), 0);  // no printer: nothing
  EXPECT_FALSE(std::filesystem::exists("zqhard002.png"));
}

}  // namespace

namespace {

// With a mouse (a key script's <mouse X Y B>), the cursor is the pointer held
// to the plot rectangle: its readout follows every move, a click reads it, the
// right button leaves; the arrows move it as well. Zoom takes two clicks.
class MouseMenuTest : public GraphicMenuTest {
 protected:
  int plot_with_mouse(const std::string& keys) {
    begin(keys);
    EXPECT_EQ(pc::mouse_reset(), 2);
    params.plot.has_mouse = 1;
    return plot_graph(0, 1023, -1, 1, 0, 0);
  }
  void TearDown() override { params.plot.has_mouse = 0; }
};

TEST_F(MouseMenuTest, PointerReadoutFollowsTheMouseAndTheArrows) {
  // The ticks let the program take each move before the snapshot key comes.
  ASSERT_EQ(plot_with_mouse("C<F10><mouse 200 100 0><ticks 1><F10><mouse 5 470 0><ticks 1><F10><Right><F10>"
                            "<mouse 300 250 1><mouse 300 250 0><ticks 1><F10><mouse 300 250 2><mouse 300 250 0>"
                            "<ticks 1><F10>Q"),
            0);
  const ExpectedMapping m(0, 1023, -1, 1, 640, 480);
  auto readout = [&](int x, int y) {
    return formatted("Cursor X = %10.3lf,  Cursor Y = %10.3lf", m.wx(x), m.wy(y));
  };
  ASSERT_EQ(plot_snapshots.size(), 6u);
  EXPECT_EQ(plot_snapshots[0].row(29).substr(0, 58), "Use the mouse, then <LeftButton>, or <RightButton> to Quit");
  EXPECT_EQ(plot_snapshots[0].plot.sprite_offset_x, 0);
  EXPECT_EQ(plot_snapshots[1].row(30).substr(0, 45), readout(200, 100));
  // Outside the plot rectangle the pointer stays on its edge.
  EXPECT_EQ(plot_snapshots[2].row(30).substr(0, 45), readout(m.px(0), m.py(-1)));
  EXPECT_EQ(plot_snapshots[3].row(30).substr(0, 45), readout(m.px(0) + 1, m.py(-1)));
  EXPECT_EQ(plot_snapshots[4].row(30).substr(0, 45), readout(300, 250));
  EXPECT_EQ(plot_snapshots[4].plot.hot_spot_x, 300);
  EXPECT_EQ(plot_snapshots[4].plot.hot_spot_y, 250);
  // The right button left the cursor: the menu is back.
  EXPECT_EQ(plot_snapshots[5].row(29).substr(0, 33), "Select interactive graphic menu :");
  // The pointer is the marker of the screen only while it shows.
  EXPECT_FALSE(pc::g_marker(nullptr, nullptr));
}

TEST_F(MouseMenuTest, ZoomTakesTwoClicksAndMarksTheFirstCorner) {
  const ExpectedMapping m(0, 1023, -1, 1, 640, 480);
  const int x1 = m.px(100), y1 = m.py(-0.5), x2 = m.px(600), y2 = m.py(0.5);
  const std::string keys = "Z<mouse " + std::to_string(x1) + " " + std::to_string(y1) + " 1><mouse " +
                           std::to_string(x1) + " " + std::to_string(y1) + " 0><ticks 1><F10><mouse " + std::to_string(x2) +
                           " " + std::to_string(y2) + " 1><mouse " + std::to_string(x2) + " " + std::to_string(y2) +
                           " 0><ticks 1>Q";
  ASSERT_EQ(plot_with_mouse(keys), 0);
  ASSERT_EQ(plot_snapshots.size(), 1u);
  const PlotSnapshot& s = plot_snapshots[0];
  EXPECT_EQ(s.row(29).substr(0, 39), "Place cursor to the upper right corner.");
  EXPECT_EQ(s.row(30).substr(0, 50), "Move the mouse ,then <LeftButton> or <RightButton>");
  for (int d = -8; d <= 8; ++d) {
    EXPECT_EQ(s.pixel(x1 + d, y1), 1) << d;
    EXPECT_EQ(s.pixel(x1, y1 + d), 1) << d;
  }
  ASSERT_EQ(drawn_windows.size(), 2u);
  EXPECT_NEAR(drawn_windows[1].x_min, m.wx(x1), 1e-9);
  EXPECT_NEAR(drawn_windows[1].y_min, m.wy(y1), 1e-9);
  EXPECT_NEAR(drawn_windows[1].x_max, m.wx(x2), 1e-9);
  EXPECT_NEAR(drawn_windows[1].y_max, m.wy(y2), 1e-9);
}

// The second corner's prompt places the pointer at the centre and shows where
// it is, whether the first click's release came with its press or apart (a
// quick click or a slow one): a release that moves the pointer is a move.
TEST_F(MouseMenuTest, TheSecondCornersPromptShowsThePointerHoweverTheClickCame) {
  const ExpectedMapping m(0, 1023, -1, 1, 640, 480);
  const std::string centre = "Place cursor to the upper right corner. " +
                             formatted("X = %10.3lf  Y = %10.3lf", m.wx(320), m.wy(240));
  for (const char* click : {"<mouse 200 300 1><mouse 200 300 0>", "<mouse 200 300 1><ticks 1><mouse 200 300 0>"}) {
    SCOPED_TRACE(click);
    plot_snapshots.clear();
    ASSERT_EQ(plot_with_mouse(std::string("Z<ticks 1>") + click + "<ticks 1><F10><mouse 450 120 1><mouse 450 120 0>"
                                                                  "<ticks 1>Q"),
              0);
    ASSERT_EQ(plot_snapshots.size(), 1u);
    EXPECT_EQ(plot_snapshots[0].row(29).substr(0, centre.size()), centre);
  }
}

}  // namespace

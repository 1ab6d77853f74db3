// The plot routine: the mapping of the world window onto the screen, the axes
// and their labels, the clipped drawing routine, the title and note, and the
// results for a mode that cannot be set and for an empty window.
#include "plot/plot_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "pc/graphics.h"
#include "plot_fixture.h"

namespace {

struct Edges {
  int left, right, top, bottom;
};
std::vector<Edges> recorded_edges;

void record_edges() {
  const double x_min = params.plot.x_min, x_max = params.plot.x_max;
  const double y_min = params.plot.y_min, y_max = params.plot.y_max;
  Edges e;
  world_to_pixel(x_min, y_max);
  e.left = params.plot.pixel_x, e.top = params.plot.pixel_y;
  world_to_pixel(x_max, y_min);
  e.right = params.plot.pixel_x, e.bottom = params.plot.pixel_y;
  recorded_edges.push_back(e);
}

// Paints the whole screen in the drawing colour: only the plot rectangle may take it.
void flood() {
  for (int y = 0; y < 480; ++y) {
    pc::g_move_to(0, y);
    pc::g_line_to(639, y);
  }
}

void title_and_more() { put_text(1, 1, "ZQ title "); put_text(-1, 0, "more"); }

class PlotGraphTest : public PlotTest {};

TEST_F(PlotGraphTest, WindowEdgesFallOnTheLayoutPixels) {
  struct Case {
    int16_t mode, rows;
    Edges expected;
  } cases[] = {
      {18, 30, {98, 590, 33, 365}},
      {16, 25, {98, 590, 24, 266}},
  };
  for (const Case& c : cases) {
    start_plot("Q", c.mode, c.rows);
    recorded_edges.clear();
    set_plot_routines(record_edges, nullptr, nullptr);
    EXPECT_EQ(plot_graph(0, 1023, -1, 1, 0, 0), 0);
    ASSERT_EQ(recorded_edges.size(), 1u);
    EXPECT_EQ(recorded_edges[0].left, c.expected.left) << c.mode;
    EXPECT_EQ(recorded_edges[0].right, c.expected.right) << c.mode;
    EXPECT_EQ(recorded_edges[0].top, c.expected.top) << c.mode;
    EXPECT_EQ(recorded_edges[0].bottom, c.expected.bottom) << c.mode;
    EXPECT_EQ(pc::video_mode(), 3);
  }
}

TEST_F(PlotGraphTest, MappingsRoundTripAndReportOffScreen) {
  start_plot("<F10>Q");
  set_plot_routines(record_edges, nullptr, nullptr);
  ASSERT_EQ(plot_graph(-50, 150, 10, 20, 0, 0), 0);
  const ExpectedMapping m(-50, 150, 10, 20, 640, 480);

  struct Case {
    double x, y;
    int status;
  } world_cases[] = {{0, 15, 0}, {-50, 10, 0}, {150, 20, 0}, {-200, 15, 1}, {0, 40, 1}, {400, 15, 1}};
  for (const Case& c : world_cases) {
    EXPECT_EQ(world_to_pixel(c.x, c.y), c.status) << c.x << "," << c.y;
    if (c.status == 0) {
      EXPECT_EQ(int(params.plot.pixel_x), m.px(c.x));
      EXPECT_EQ(int(params.plot.pixel_y), m.py(c.y));
    }
  }
  struct PixelCase {
    int x, y, status;
  } pixel_cases[] = {{0, 0, 0}, {640, 480, 0}, {321, 77, 0}, {-1, 10, 2}, {10, 481, 2}, {641, 0, 2}};
  for (const PixelCase& c : pixel_cases) {
    EXPECT_EQ(pixel_to_world(c.x, c.y), c.status) << c.x << "," << c.y;
    if (c.status == 0) {
      const double cx = params.plot.cursor_x, cy = params.plot.cursor_y;
      EXPECT_NEAR(cx, m.wx(c.x), 1e-9);
      EXPECT_NEAR(cy, m.wy(c.y), 1e-9);
    }
  }
  // Cells: 80 x 30 text on 640 x 480 pixels; off-screen points are held at the edges.
  EXPECT_EQ(world_to_cell(0, 15), 0);
  EXPECT_EQ(int(params.plot.cell_column), static_cast<int>(m.px(0) * (79.0 / 639.0) + 1));
  EXPECT_EQ(int(params.plot.cell_row), static_cast<int>(m.py(15) * (29.0 / 479.0) + 1));
  EXPECT_EQ(world_to_cell(-1000, -1000), 1);
  EXPECT_EQ(int(params.plot.cell_column), 1);
  EXPECT_EQ(int(params.plot.cell_row), 30);
  cell_to_pixel(30, 80);
  EXPECT_EQ(int(params.plot.pixel_x), 639);
  EXPECT_EQ(int(params.plot.pixel_y), 479);
}

TEST_F(PlotGraphTest, AxesHaveEdgesTicksAndLabels) {
  start_plot("<F10>Q");
  set_plot_routines(record_edges, nullptr, nullptr);
  ASSERT_EQ(plot_graph(0, 1, -1, 1, 0, 0), 0);
  ASSERT_EQ(plot_snapshots.size(), 1u);
  const PlotSnapshot& s = plot_snapshots[0];
  const ExpectedMapping m(0, 1, -1, 1, 640, 480);
  const int left = m.px(0), right = m.px(1), top = m.py(1), bottom = m.py(-1);
  for (int x = left; x <= right; ++x) EXPECT_EQ(s.pixel(x, bottom), 1) << "bottom edge at " << x;
  for (int y = top; y <= bottom; ++y) EXPECT_EQ(s.pixel(left, y), 1) << "left edge at " << y;
  EXPECT_EQ(s.pixel(left + 20, top + 20), 0);
  // X ticks reach 3 pixels above and below the axis, Y ticks 6 pixels each side.
  const int tick_x = m.px(0.4);
  EXPECT_EQ(s.pixel(tick_x, bottom - 3), 1);
  EXPECT_EQ(s.pixel(tick_x, bottom + 3), 1);
  EXPECT_EQ(s.pixel(tick_x, bottom - 4), 0);
  const int tick_y = m.py(0.2);
  EXPECT_EQ(s.pixel(left - 6, tick_y), 1);
  EXPECT_EQ(s.pixel(left + 6, tick_y), 1);
  EXPECT_EQ(s.pixel(left - 7, tick_y), 0);

  // X labels two rows under the axis cell, centred on their tick.
  const int label_row = static_cast<int>(bottom * (29.0 / 479.0) + 1) + 2;
  const std::string row = s.row(label_row);
  // 0 + 0.2 + ... reaches 1 exactly, so the sixth tick is there too.
  for (const char* label : {"0.000", "0.200", "0.400", "0.600", "0.800", "1.000"}) {
    const double x = std::atof(label);
    const int column = static_cast<int>(m.px(x) * (79.0 / 639.0) + 1) - 2;
    EXPECT_EQ(row.substr(column - 1, 5), label) << row;
  }
  // Y labels end two columns left of the axis cell.
  const int axis_column = static_cast<int>(left * (79.0 / 639.0) + 1);
  for (const char* label : {"-1.000", "-0.600", "-0.200", "0.200", "0.600"}) {
    const double y = std::atof(label);
    const int label_len = static_cast<int>(std::string(label).size());
    const std::string y_row = s.row(static_cast<int>(m.py(y) * (29.0 / 479.0) + 1));
    EXPECT_EQ(y_row.substr(axis_column - label_len - 3, label_len), label) << y_row;
  }
}

TEST_F(PlotGraphTest, DrawingIsClippedToThePlotRectangle) {
  start_plot("<F10>Q");
  recorded_edges.clear();
  set_plot_routines(flood, nullptr, nullptr);
  ASSERT_EQ(plot_graph(0, 1023, -1, 1, 0, 0), 0);
  const PlotSnapshot& s = plot_snapshots.at(0);
  struct Probe {
    int x, y, colour;
  } probes[] = {{98, 33, 2}, {590, 365, 2}, {300, 200, 2}, {97, 210, 0}, {591, 210, 0},
                {300, 32, 0}, {300, 366, 0}, {10, 10, 0}};
  for (const Probe& p : probes) EXPECT_EQ(s.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(PlotGraphTest, TitleAndNoteAreWrittenAtTheTop) {
  start_plot("<F10>Q");
  set_plot_routines(record_edges, title_and_more, nullptr);
  set_plot_note("NOTE");
  ASSERT_EQ(plot_graph(0, 1023, -1, 1, 2, 0), 0);
  // The note is written after the title, over its start.
  EXPECT_EQ(plot_snapshots.at(0).row(1).substr(0, 14), "NOTEitle more ");
}

TEST_F(PlotGraphTest, FailuresReturnTheirCodesInTextMode) {
  start_plot("Q", 7, 30);  // no such graphics mode
  set_plot_routines(record_edges, nullptr, nullptr);
  EXPECT_EQ(plot_graph(0, 1023, -1, 1, 0, 0), 1);
  EXPECT_EQ(pc::video_mode(), 3);

  struct Window {
    double x_lo, x_hi, y_lo, y_hi;
  } empty_windows[] = {{5, 5, -1, 1}, {0, 10, 3, 3}, {10, 0, -1, 1}, {0, 10, 1, -1}};
  for (const Window& w : empty_windows) {
    start_plot("");
    recorded_edges.clear();
    set_plot_routines(record_edges, nullptr, nullptr);
    EXPECT_EQ(plot_graph(w.x_lo, w.x_hi, w.y_lo, w.y_hi, 0, 0), 2);
    EXPECT_TRUE(recorded_edges.empty());
    EXPECT_EQ(pc::video_mode(), 3);
  }
}

TEST_F(PlotGraphTest, TicksAndGridEndWhenTheirStepIsLostInRounding) {
  // 1e16 + 0.4 rounds back to 1e16, and so does 500 plus a fifth of the one step
  // above 500 (a window that repeated zooms reach): the axes and the grid draw
  // their first line and stop instead of looping for ever.
  struct Window {
    double x_lo, x_hi, y_lo, y_hi;
  } windows[] = {{0, 1023, 1e16, 10000000000000002.0}, {500, std::nextafter(500.0, 1000.0), -1, 1}};
  for (const Window& w : windows) {
    start_plot("G<F10>Q");
    set_plot_routines(record_edges, nullptr, nullptr);
    EXPECT_EQ(plot_graph(w.x_lo, w.x_hi, w.y_lo, w.y_hi, 0, 0), 0) << w.x_hi << " " << w.y_hi;
    EXPECT_EQ(plot_snapshots.size(), 1u);
    EXPECT_EQ(pc::video_mode(), 3);
  }
}

// Rounding noise near 1e-16 (a pure sine's real spectrum): three decimals
// would label every Y tick 0.000 or -0.000; the axis gets labels that differ,
// the X axis keeps its three decimals.
TEST_F(PlotGraphTest, LabelsThatWouldReadAlikeTellTheirTicksApart) {
  start_plot("<F10>Q");
  set_plot_routines(record_edges, nullptr, nullptr);
  ASSERT_EQ(plot_graph(0, 1, -5e-16, 1e-17, 0, 0), 0);
  const PlotSnapshot& s = plot_snapshots.at(0);
  std::string all;
  for (int r = 1; r <= s.rows; ++r) all += s.row(r) + "\n";
  for (const char* label : {"-5e-16", "-4e-16", "-3e-16", "-2e-16", "-9e-17", "1e-17", "0.000", "0.200", "1.000"})
    EXPECT_NE(all.find(std::string(" ") + label + " "), std::string::npos) << label << " in\n" << all;
  EXPECT_EQ(all.find("-0.000"), std::string::npos) << all;
}

}  // namespace

// The cursor screen: where the two lines start, how far they move, the four
// measurements between them in physical units, and what Store appends to
// "zqdigit.prn".
#include "plot/cursor_measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/session.h"
#include "pc/pc.h"
#include "plot/curves.h"
#include "plot_fixture.h"

namespace {

constexpr double kLo = 9, kHi = 15;  // the lines start at 10.5 and 13.5

class CursorScreenTest : public PlotTest {
 protected:
  // Memory 0 (curve 0): 7 at 9, 1 2 3 4 at 10..13, 5 6 at 14, 15; memory 1 (curve 1) their squares.
  int run(const std::string& keys, char domain = 'T', double length = 2, double lo = kLo, double hi = kHi,
          bool mouse = false) {
    start_plot(keys);
    params.plot.has_mouse = 0;
    if (mouse) {
      EXPECT_EQ(pc::mouse_reset(), 2);
      params.plot.has_mouse = 1;
    }
    const double values[] = {7, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 7; ++i) {
      curves[0][9 + i] = values[i];
      curves[1][9 + i] = values[i] * values[i];
    }
    for (int m = 0; m < 2; ++m) {
      memory(m).descriptor.nb_points = 1024;
      memory(m).descriptor.domain = domain;
    }
    params.generated_length = length;
    set_plot_routines(nullptr, nullptr, cursor_screen);
    return plot_graph(lo, hi, 0, 10, 0, 0);
  }
  static std::string digit_file() {
    std::ifstream in("zqdigit.prn");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

std::string line(int mode, int memory_index, double a, double b, double c, double d) {
  char text[200];
  std::snprintf(text, sizeof text, "%1d,%1d,%lg,%lg,%lg,%lg\n", mode, memory_index, a, b, c, d);
  return text;
}

// The value of a curve at X, interpolated between whole points.
double at(const double* v, double x) {
  const int f = static_cast<int>(std::floor(x));
  return v[f] + (v[f + 1] - v[f]) * (x - f);
}

TEST_F(CursorScreenTest, MeasurementsInEveryDisplayMode) {
  const ExpectedMapping m(kLo, kHi, 0, 10, 640, 480);
  const double xl = m.wx(m.px(10.5)), xr = m.wx(m.px(13.5));
  ASSERT_GT(xl, 10);
  ASSERT_LT(xr, 14);
  const double* v0 = curves[0];
  const double* v1 = curves[1];
  struct Case {
    const char* keys;
    char domain;
    double g;
    int memory_index;
    int mode;
  } cases[] = {
      {"<Enter>S", 'T', 2, 0, 0},    {"<Enter>S", 'F', 100, 0, 0}, {"M<Enter>S", 'T', 2, 1, 0},
      {"D<Enter>S", 'T', 2, 0, 1},   {"DD<Enter>S", 'T', 2, 0, 2}, {"DD<Enter>S", 'F', 100, 0, 2},
      {"DDD<Enter>S", 'T', 2, 0, 3}, {"MDDD<Enter>S", 'F', 8, 1, 3},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run(std::string("E") + c.keys + "QQ", c.domain, c.g), 0) << c.keys;
    const double* v = c.memory_index == 0 ? v0 : v1;
    auto physical = [&](double x) { return c.domain == 'T' ? x / c.g : x * c.g / 1024; };
    const double tl = physical(xl), tr = physical(xr);
    std::string expected;
    switch (c.mode) {
      case 0: expected = line(0, c.memory_index, tl, at(v, xl), tr, at(v, xr)); break;
      case 1: expected = line(1, c.memory_index, tr - tl, 1 / (tr - tl), std::fabs(at(v, xr) - at(v, xl)), 0); break;
      case 2: {
        double s0 = 0, s1 = 0;
        for (int i = 10; i <= 14; ++i) s0 += v[i], s1 += i * v[i];
        expected = line(2, c.memory_index, physical(s1 / s0), s0 / (tr - tl), 0, 0);
        break;
      }
      default: {
        const double mean = (v[10] + v[11] + v[12] + v[13]) / 4;
        double squares = 0;
        for (int i = 10; i <= 13; ++i) squares += (v[i] - mean) * (v[i] - mean);
        expected = line(3, c.memory_index, mean, std::sqrt(squares / 3), 0, 0);
      }
    }
    EXPECT_EQ(digit_file(), expected) << c.keys << " " << c.domain;
    std::filesystem::remove("zqdigit.prn");
  }
  // The worked case: 1, 2, 3, 4 give the mean 2.5 and the RMS sqrt(5/3).
  ASSERT_EQ(run("EDDD<Enter>SQQ"), 0);
  EXPECT_EQ(digit_file(), "3,0,2.5,1.29099,0,0\n");
}

TEST_F(CursorScreenTest, MeasurementLineIsInTheCurveColour) {
  ASSERT_EQ(run("E<Enter><F10>M<F10>D<F10>R" + std::string(300, '4') + "DD<Enter><F10>QQ"), 0);
  ASSERT_EQ(plot_snapshots.size(), 4u);
  const ExpectedMapping m(kLo, kHi, 0, 10, 640, 480);
  const double xl = m.wx(m.px(10.5)), xr = m.wx(m.px(13.5));
  char text[120];
  std::snprintf(text, sizeof text, "DM0 M0 Left = (%10.3lg,%10.3lg), Right = (%10.3lg,%10.3lg)", xl / 2,
                at(curves[0], xl), xr / 2, at(curves[0], xr));
  EXPECT_EQ(plot_snapshots[0].row(29).substr(0, 77),
            "(M)emory, curs (L) (R), (D)isplaymode, (Q)uit, [CTRL] Arrows, (S)tore, Enter ");
  EXPECT_EQ(plot_snapshots[0].row(30).substr(0, std::strlen(text)), text);
  EXPECT_EQ(plot_snapshots[0].attr(30, 1) & 15, 2);
  // 'M' clears the line; 'D' writes the new mode in the colour of memory 1's curve.
  EXPECT_EQ(plot_snapshots[1].row(30), std::string(80, ' '));
  EXPECT_EQ(plot_snapshots[2].row(30).substr(0, 4), "DM1 ");
  EXPECT_EQ(plot_snapshots[2].attr(30, 1) & 15, 3);
  // Both lines inside one point interval: no mean and spread.
  EXPECT_EQ(plot_snapshots[3].row(30).substr(0, 37), "Not enought points between cursors ! ");
}

std::string repeat(const std::string& key, int times) {
  std::string keys;
  for (int i = 0; i < times; ++i) keys += key;
  return keys;
}

TEST_F(CursorScreenTest, LinesStayApartAndInsideTheWindow) {
  const ExpectedMapping m(kLo, kHi, 0, 10, 640, 480);
  const int start_distance = m.px(13.5) - m.px(10.5);
  struct Case {
    std::string keys;
    int pixels_apart;
  } cases[] = {
      {repeat("<C-Right>", 30) + std::string(20, '6'), 1},
      {"R" + std::string(300, '4'), 1},
      {"R" + repeat("<C-Left>", 30) + repeat("<Left>", 10), 1},
      {"R<Right><Right>L<Left>", start_distance + 3},
      {"<C-Left>R<C-Right>", start_distance + 20},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("E" + c.keys + "D<Enter>SQQ"), 0);
    double delta = 0;
    ASSERT_EQ(std::sscanf(digit_file().c_str(), "1,0,%lg", &delta), 1) << c.keys;
    const double expected = c.pixels_apart / m.xs / 2;  // Delta_X in seconds (g = 2)
    EXPECT_NEAR(delta, expected, 1e-5 * expected) << c.keys;
    std::filesystem::remove("zqdigit.prn");
  }
  // The left line stops at the window's left edge.
  ASSERT_EQ(run("E" + std::string(400, '4') + "<Enter>SQQ"), 0);
  double left = -1;
  ASSERT_EQ(std::sscanf(digit_file().c_str(), "0,0,%lg", &left), 1);
  EXPECT_NEAR(left, m.wx(m.px(kLo)) / 2, 1e-5);
}

TEST_F(CursorScreenTest, StoreNeedsAMeasurementAndAppends) {
  const int beeps_before = pc::beep_count();
  ASSERT_EQ(run("ES<Enter>DS<Enter>LS<Enter>SSQQ"), 0);
  EXPECT_EQ(pc::beep_count() - beeps_before, 3);
  std::istringstream lines(digit_file());
  std::string first, second, third;
  ASSERT_TRUE(std::getline(lines, first));
  ASSERT_TRUE(std::getline(lines, second));
  EXPECT_FALSE(std::getline(lines, third));
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.substr(0, 4), "1,0,");
}

// A zqdigit.prn that cannot be opened is error 26 with its name and the
// system's reason, over the graph; the cursor screen then goes on, and a
// Store once the file can be written appends as ever.
TEST_F(CursorScreenTest, AStoreThatCannotBeWrittenIsToldAndTheCursorScreenGoesOn) {
  std::filesystem::create_directory("zqdigit.prn");
  // 'a' acknowledges the box; the line is then moved and measured again.
  ASSERT_EQ(run("E<Enter>Sa<Right><Enter><F10>QQ"), 0);
  ASSERT_EQ(plot_snapshots.size(), 1u);
  const std::string log = [] {
    std::ifstream in("zqerror.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  EXPECT_NE(log.find("ERROR  #026"), std::string::npos);
  EXPECT_NE(log.find("\nI/O Error with file 'zqdigit.prn' !\nIs a directory\n"), std::string::npos);
  // After the box the cursor screen measures again.
  EXPECT_NE(plot_snapshots[0].row(plot_snapshots[0].rows).find("DM0 M0 Left = ("), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory("zqdigit.prn"));
  std::filesystem::remove("zqdigit.prn");
  ASSERT_EQ(run("E<Enter>SQQ"), 0);
  EXPECT_EQ(digit_file().substr(0, 4), "0,0,");
}

TEST_F(CursorScreenTest, LinesStartAtAQuarterAndAreErasedOnLeaving) {
  ASSERT_EQ(run("<F10>E<F10>QQ", 'T', 1024, 0, 1023), 0);
  ASSERT_EQ(plot_snapshots.size(), 2u);
  const ExpectedMapping m(0, 1023, 0, 10, 640, 480);
  const PlotSnapshot &before = plot_snapshots[0], &during = plot_snapshots[1];
  for (double x : {255.75, 767.25}) {
    int changed = 0;
    for (int y = m.py(10) + 1; y < m.py(0); ++y) changed += during.pixel(m.px(x), y) != before.pixel(m.px(x), y);
    EXPECT_NEAR(changed, (m.py(0) - m.py(10)) / 2, 3) << x;  // dotted
    for (int y = m.py(10) + 1; y < m.py(0); ++y) EXPECT_EQ(during.pixel(m.px(x) + 1, y), before.pixel(m.px(x) + 1, y));
  }
  // Leaving: the lines are gone and the write mode and line style are back.
  ASSERT_EQ(run("<F10>EQ<F10>Q", 'T', 1024, 0, 1023), 0);
  EXPECT_EQ(plot_snapshots.at(1).pixels, plot_snapshots.at(0).pixels);
  EXPECT_EQ(pc::g_write_mode(), pc::kWriteReplace);
}

}  // namespace

namespace {

// With a mouse, a click places the line of its button (the left one with the
// left button) at the pointer's column, held on its side of the other, and
// measures.
TEST_F(CursorScreenTest, WithAMouseAClickPlacesALineAndMeasures) {
  struct Case {
    const char* click;   // mouse items
    int left_x, right_x; // the columns after it, from the pixels of the two lines
  };
  // Window 9..15 on 640 x 480: columns 98 (9) to 590 (15); the lines start at 10.5 and 13.5.
  const ExpectedMapping m(kLo, kHi, 0, 10, 640, 480);
  const int start_left = m.px(10.5), start_right = m.px(13.5);
  const Case cases[] = {
      {"<mouse 200 0 1><mouse 200 0 0>", 200, start_right},
      {"<mouse 500 0 2><ticks 1><mouse 500 0 0>", start_left, 500},
      {"<mouse 560 0 1><mouse 560 0 0>", start_right - 1, start_right},  // not past the right line
      {"<mouse 20 0 2><mouse 20 0 0>", start_left, start_left + 1},       // held at the left limit, then right of it
  };
  for (const Case& c : cases) {
    // The ticks let the program take the click before the snapshot key comes.
    ASSERT_EQ(run(std::string("E") + c.click + "<ticks 1><F10>QQ", 'T', 2, kLo, kHi, true), 0) << c.click;
    ASSERT_EQ(plot_snapshots.size(), 1u) << c.click;
    const PlotSnapshot& s = plot_snapshots[0];
    const int mid = m.py(5);
    auto line_at = [&](int x) { return s.pixel(x, mid) == 1 || s.pixel(x, mid + 1) == 1; };
    EXPECT_TRUE(line_at(c.left_x)) << c.click;
    EXPECT_TRUE(line_at(c.right_x)) << c.click;
    EXPECT_EQ(s.row(30).substr(0, 7), "DM0 M0 ") << c.click;
  }
  params.plot.has_mouse = 0;
}

}  // namespace

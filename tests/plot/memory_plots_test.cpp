// Memory plots: the five scales of the conversion, the proposed scales, the
// refusals and corrections before a plot, the setup and scales dialogs, and the
// curves and title drawn on the graphics surface.
#include "plot/memory_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"
#include "pc/graphics.h"
#include "plot/curves.h"

namespace {

// Drives the plotting code without a user: a test loads a key script with start, fills the
// workbench memories, sets the shared params, and then calls one routine. What happened is read
// back from params, the shared curves array, the error log, the screen dumps, or the pixels and
// text layer of the graphics surface. The script comes first because dialogs, error boxes and
// finished plots take their keys from it. The helpers below supply a ramp with predictable
// extremes, a fixed mapping to pixels, and readers for text and message counts.
class MemoryPlot : public WorkbenchTest {
 protected:
  static size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // Restarting one character after each hit also counts overlapping matches.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
  // A ramp of n points, re = 0.5 i - 10.
  void fill_ramp(int index, int n, char domain, const char* description) {
    std::vector<double> re;
    // The extremes follow from the point range: 64 points run from -10 to 21.5, and starting at
    // point 2 raises the minimum to -9. With n = 0 the memory is filled with no points at all.
    for (int i = 0; i < n; ++i) re.push_back(0.5 * i - 10.0);
    fill(index, re, {}, domain, description);
  }
  // A graphics surface with a hand-made mapping: pixel x = 2 X + 100.5, y = 200.5 - 10 Y.
  static void hand_mapping() {
    // A failed ASSERT leaves only this helper, so the calling test would carry on without the
    // mapping.
    ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
    params.plot.x_scale = 2.0;
    // The extra half keeps whole-numbered points away from a pixel boundary when the result is cut
    // to an integer: X = 2 gives 104.5, hence pixel 104.
    params.plot.x_offset = 100.5;
    params.plot.y_scale = -10.0;
    params.plot.y_offset = 200.5;
    params.plot.y_min = -5.0;
  }
  static std::string layer_row(int row) {
    const pc::GraphicsConfig c = pc::g_config();
    std::string text;
    for (int col = 0; col < c.text_columns; ++col) {
      const uint8_t ch = pc::g_text_layer()[row * c.text_columns + col].ch;
      text += ch ? static_cast<char>(ch) : ' ';
    }
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

// The table fixes the conventions of the conversion. Phase runs from just above -90 up to 270
// degrees, so (-1,-1) gives 225 but (1,-1) gives -45. A point at the origin has phase 0 and -500
// dB, yet -500 is no lower limit: the tiny last point must come out near -3397 dB, which a sum of
// squares underflowing to 0 could not give.
TEST_F(MemoryPlot, EachScaleConvertsThePointsOfTheMemory) {
  start("");
  struct Point {
    double re, im, real, imaginary, modulus, phase, db;
  };
  const double r2 = std::sqrt(2.0), db2 = 10.0 * std::log10(2.0);
  const std::vector<Point> points = {
      {1, 1, 1, 1, r2, 45, db2},
      {-1, 1, -1, 1, r2, 135, db2},
      {-1, -1, -1, -1, r2, 225, db2},
      {1, -1, 1, -1, r2, -45, db2},
      {-1, 0, -1, 0, 1, 180, 0},
      {0, -1, 0, -1, 1, 270, 0},  // the negative imaginary axis continues the third quadrant
      {0, 2, 0, 2, 2, 90, 10 * std::log10(4.0)},
      {0, 0, 0, 0, 0, 0, -500},
      {3, 4, 3, 4, 5, std::atan2(4.0, 3.0) * 180 / M_PI, 20 * std::log10(5.0)},
      // The product of the parts underflows to 0; the phase is still 45 degrees.
      {1e-170, 1e-170, 1e-170, 1e-170, r2 * 1e-170, 45, db2 - 3400},
  };
  std::vector<double> re, im;
  for (const Point& p : points) {
    re.push_back(p.re);
    im.push_back(p.im);
  }
  fill(1, re, im, 'F');
  const int n = static_cast<int>(points.size());
  const struct {
    char scale;
    double Point::*value;
  } scales[] = {{'R', &Point::real}, {'I', &Point::imaginary}, {'M', &Point::modulus},
                {'P', &Point::phase}, {'D', &Point::db}};
  for (const auto& s : scales) {
    SCOPED_TRACE(s.scale);
    params.plot_scale = s.scale;
    // 77 marks entries that the conversion must leave alone. The check at index n needs a marked
    // entry there, so the table can grow to 11 points before this 12 must grow too.
    for (int i = 0; i < 12; ++i) curves[0][i] = curves[1][i] = 77.0;
    EXPECT_EQ(convert_points(1, 1), n);
    for (int i = 0; i < n; ++i) {
      const double expected = points[i].*s.value;
      // The tolerance scales with the value because a fixed 1e-12 would accept 0 in place of
      // 1e-170. The small constant keeps the bound above zero where the expected value is 0.
      EXPECT_NEAR(curves[1][i], expected, 1e-12 * std::fabs(expected) + 1e-300) << i;
    }
    EXPECT_EQ(curves[1][n], 77.0);  // beyond the memory's points: kept
    EXPECT_EQ(curves[0][0], 77.0);  // the other curve: untouched
  }
}

// The value is cut towards zero to three digits and then moved one unit of the third digit in the
// asked direction. So 123.45 becomes 123 and then 124 or 122, and -123.45 becomes -123 and then
// -122 or -124. A value that already has three digits still moves, as 0.5 does to 0.501, while 0
// stays 0.
TEST(ProposedScale, RoundsOutwardsAtTheThirdSignificantDigit) {
  const struct {
    double value, up, down;
  } cases[] = {
      {123.45, 124, 122}, {-123.45, -122, -124}, {0.5, 0.501, 0.499},
      {1000, 1010, 990},  {-0.001234, -0.00122, -0.00124}, {0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    double up = c.value, down = c.value;
    propose_scale(up, '+');
    propose_scale(down, '-');
    EXPECT_NEAR(up, c.up, 1e-12 * std::fabs(c.up));
    EXPECT_NEAR(down, c.down, 1e-12 * std::fabs(c.down));
  }
}

// The last point is held to N - 1, which gives -1 for an empty memory. The first point goes back
// to 0 only when it lies above N: 65 of 64 is reset and the plot then fails on its constant
// values, whereas 64 is kept and reported against the last point 63.
TEST_F(MemoryPlot, RefusedPlotsReportTheirErrorAndKeepTheCorrections) {
  const struct {
    const char* name;
    int points;
    double value;  // 0: a ramp; otherwise a constant
    int first, last;
    int error_first, error_last;
    const char* number;
    const char* line;
  } cases[] = {
      {"constant", 64, 3.0, 0, 63, 0, 63, "ERROR  #032", "Minimum >= Maximum !"},
      {"first equal to N", 64, 0, 64, 100, 64, 63, "ERROR  #031", "First_point == Last_point !"},
      {"first above N", 64, 3.0, 65, 1023, 0, 63, "ERROR  #032", "Minimum >= Maximum !"},
      {"empty memory", 0, 0, 0, 10, 0, -1, "ERROR  #031", "First_point == Last_point !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start("A");
    // The counts below are exact for one case, so no entry from an earlier case may remain.
    // Removing a file that does not exist is no error.
    std::filesystem::remove("zqerror.log");
    if (c.value != 0)
      fill(0, std::vector<double>(c.points, c.value), {}, 'T');
    else
      fill_ramp(0, c.points, 'T', "");
    params.first_point = static_cast<int16_t>(c.first);
    params.last_point = static_cast<int16_t>(c.last);
    plot_memories(0);
    EXPECT_EQ(params.first_point, c.error_first);
    EXPECT_EQ(params.last_point, c.error_last);
    const std::string log = error_log();
    EXPECT_EQ(occurrences(log, c.line), 1u);
    EXPECT_EQ(occurrences(log, c.number), 1u);
    // Counting the bare prefix proves that the expected error was the only one.
    EXPECT_EQ(occurrences(log, "ERROR  #"), 1u);
    EXPECT_EQ(occurrences(log, "Execution cancelled !"), 1u);
  }
}

// A mismatch switches the second curve off in params itself, so the pattern stays '-' after the
// call. Size and domain are checked independently: the case that differs in both reports two
// errors, each with its own cancellation line.
TEST_F(MemoryPlot, AnIncompatibleSecondCurveIsCancelledForGood) {
  const struct {
    int other_points;
    char other_domain;
    size_t sizes, domains;
  } cases[] = {{1024, 'T', 1, 0}, {512, 'F', 0, 1}, {256, 'F', 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other_points);
    // Each error box is acknowledged; the constant signal then stops the plot.
    start("AAA");
    std::filesystem::remove("zqerror.log");
    // The two constants differ on purpose. Had memory 1 still counted, the range would be 1 to 2
    // and the plot would not be refused.
    fill(0, std::vector<double>(512, 2.0), {}, 'T');
    fill(1, std::vector<double>(c.other_points, 1.0), {}, c.other_domain);
    params.pattern2 = 'L';
    plot_memories(0);
    EXPECT_EQ(params.pattern2, '-');
    const std::string log = error_log();
    EXPECT_EQ(occurrences(log, "Sizes not compatible !"), c.sizes);
    EXPECT_EQ(occurrences(log, "Spectrum's domains not compatible !"), c.domains);
    EXPECT_EQ(occurrences(log, "Patern 2 cancelled !"), c.sizes + c.domains);
    EXPECT_EQ(occurrences(log, "ERROR  #030"), c.sizes + c.domains);
    // One curve: the constant alone has no range, although memory 1 differs.
    EXPECT_EQ(occurrences(log, "Minimum >= Maximum !"), 1u);
  }
}

TEST_F(MemoryPlot, AnAutoplotTakesTheRoundedScaleAndShowsTheTitle) {
  start("<dump>Q");
  fill_ramp(0, 256, 'T', "ramp");  // -10 .. 117.5
  fill_ramp(1, 256, 'T', "twin");
  params.first_point = 0;
  params.last_point = 1023;
  params.pattern2 = 'D';
  // The argument 0 plots without the scales dialog, so the proposed bounds are used as they are.
  // The minimum -10 moves down to -10.1, and the maximum 117.5 is cut to 117 and moved up to 118.
  plot_memories(0);
  EXPECT_EQ(params.last_point, 255);
  EXPECT_EQ(double(params.plot.entry_window[0]), 0.0);
  EXPECT_EQ(double(params.plot.entry_window[1]), 255.0);
  EXPECT_NEAR(double(params.plot.entry_window[2]), -10.1, 1e-12);
  EXPECT_NEAR(double(params.plot.entry_window[3]), 118.0, 1e-12);
  EXPECT_TRUE(dump_contains(0, "ZQ Y_scale : R ramp  twin")) << (dumps.empty() ? "" : dumps[0]);
  EXPECT_EQ(error_log(), "");
}

TEST_F(MemoryPlot, TheScalesDialogShowsWhatWasFoundAndTakesTheTypedYScale) {
  // With the dialog open, the first Enter accepts the proposed minimum, 200 replaces the proposed
  // maximum, and Q leaves the finished plot.
  start("<dump><Enter>200<Enter>Q");
  fill_ramp(0, 64, 'T', "");  // -10 .. 21.5
  params.first_point = 2;
  params.last_point = 63;
  plot_memories(1);
  const auto rows = dump_rows(0);
  // The deepest row read below is 9 + 5 = 14.
  ASSERT_GT(rows.size(), 15u);
  // The window's interior starts at row 9 of the screen, after the left border.
  auto interior = [&](int row) {
    const std::string& line = rows[9 + row];
    const size_t border = line.find("\u2502");
    // The border character takes three bytes in UTF-8, so the interior starts three bytes after
    // the place where it was found.
    return border == std::string::npos ? std::string() : line.substr(border + 3);
  };
  EXPECT_EQ(interior(1).substr(0, 37), "Found :                    Proposed :");
  EXPECT_EQ(interior(2).substr(0, 11), "        2.0");
  EXPECT_EQ(interior(3).substr(0, 11), "       63.0");
  EXPECT_EQ(interior(4).substr(0, 14), "       -9.0000");
  EXPECT_EQ(interior(5).substr(0, 14), "       21.5000");
  EXPECT_NE(interior(4).find("Y Min"), std::string::npos);
  EXPECT_NE(interior(4).find("-9.01"), std::string::npos);  // proposed downwards
  EXPECT_NE(interior(5).find("21.6"), std::string::npos);   // proposed upwards
  EXPECT_NEAR(double(params.plot.entry_window[2]), -9.01, 1e-9);
  EXPECT_EQ(double(params.plot.entry_window[3]), 200.0);
  EXPECT_EQ(double(params.plot.entry_window[0]), 2.0);
  EXPECT_EQ(double(params.plot.entry_window[1]), 63.0);
}

TEST_F(MemoryPlot, AnInvertedTypedScaleIsRefused) {
  // The accepted minimum is the proposed -10.1, so the typed maximum of -20 lies below it. The A
  // answers the error box.
  start("<Enter>-20<Enter>A");
  fill_ramp(0, 64, 'T', "");
  params.first_point = 0;
  params.last_point = 63;
  // A preset that neither the proposal nor the typed value could produce shows whether the refused
  // scale was stored.
  params.plot.entry_window[3] = 5.0;
  plot_memories(1);
  EXPECT_EQ(occurrences(error_log(), "Minimum >= Maximum !"), 1u);
  EXPECT_EQ(double(params.plot.entry_window[3]), 5.0);  // no plot was drawn
}

TEST_F(MemoryPlot, AFailingPlotRoutineIsReportedWithItsCode) {
  start("A");
  std::filesystem::remove("zqerror.log");
  fill_ramp(0, 64, 'T', "");
  params.first_point = 0;
  params.last_point = 63;
  params.screen_mode = 77;  // no such graphics mode: the plot routine gives 1
  plot_memories(0);
  const std::string log = error_log();
  EXPECT_EQ(occurrences(log, "Error code #1 occured into 'plot_graph'"), 1u) << log;
  EXPECT_EQ(occurrences(log, "ERROR  #007"), 1u);
}

// A valid letter moves on to the next field by itself, while numbers need Enter. With 64 points
// the first point may reach 62, and the last must lie above the first, so 5 is refused after 10.
// The two Home keys before a retyped number let it replace the refused one.
TEST_F(MemoryPlot, TheSetupDialogEditsThePlotParameters) {
  const struct {
    const char* keys;
    char scale, pattern1, pattern2;
    int first, last;
  } cases[] = {
      // Letters are upper-cased; 'x' is refused, as are 63 and 5.
      {"xmhl10<Enter>5<Enter><C-Home><Home>20<Enter>", 'M', 'H', 'L', 10, 20},
      {"pd-63<Enter><C-Home><Home>0<Enter>62<Enter>", 'P', 'D', '-', 0, 62},
      // The highest points the 64 points allow: 62 and 63.
      {"rll62<Enter>63<Enter>", 'R', 'L', 'L', 62, 63},
      // Esc ends the form: what the fields hold is read back.
      {"i<Esc>", 'I', 'L', 'D', 4, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.current_nb_points = 64;
    // Each case starts from the same values, so a field that the script never reaches must show
    // its starting value, as the Esc case does for all but the scale.
    params.plot_scale = 'R';
    params.pattern1 = 'L';
    params.pattern2 = 'D';
    params.first_point = 4;
    params.last_point = 40;
    setup_graph();
    EXPECT_EQ(params.plot_scale, c.scale);
    EXPECT_EQ(params.pattern1, c.pattern1);
    EXPECT_EQ(params.pattern2, c.pattern2);
    EXPECT_EQ(params.first_point, c.first);
    EXPECT_EQ(params.last_point, c.last);
  }
}

TEST_F(MemoryPlot, TheSetupDialogShowsItsPromptsAndValuesInItsWindow) {
  start("<dump><Esc>");
  // The prompts checked below still read 1022 and 1023 with 64 points set: their limits are fixed
  // text.
  params.current_nb_points = 64;
  params.plot_scale = 'P';
  params.pattern1 = 'H';
  params.pattern2 = '-';
  params.first_point = 7;
  params.last_point = 33;
  setup_graph();
  // One character per screen cell: the frame's line characters become '#'.
  auto cells = [&](int row) {
    std::string text;
    // The dump is UTF-8. An ASCII byte stands for itself, a lead byte from 0xC0 up stands for its
    // whole character, and continuation bytes are dropped, so string positions equal screen
    // columns.
    for (unsigned char ch : dump_row(0, row)) {
      if (ch < 0x80) text += static_cast<char>(ch);
      else if (ch >= 0xC0) text += '#';
    }
    return text;
  };
  // The frame encloses 52 columns from screen column 11 and 7 rows from row 6.
  const std::string top = cells(4);
  // Dump positions count from 0 and screen positions from 1. Screen columns 11 to 62 are therefore
  // positions 10 to 61, with the borders at 9 and 62, which makes the row 63 long. Rows 6 to 12
  // become 5 to 11, with the frame at 4 and 12.
  ASSERT_GE(top.size(), 63u) << dumps[0];
  EXPECT_EQ(top.find_first_not_of(' '), 9u);
  EXPECT_EQ(top.size(), 63u);
  EXPECT_NE(top.find(" Setup Graphical Mode "), std::string::npos);
  EXPECT_EQ(cells(12).find_first_not_of(' '), 9u);
  EXPECT_EQ(cells(12).size(), 63u);
  const struct {
    int row;
    const char* text;
  } rows[] = {
      {6, "Scale [ Real, Imaginary, Modulus, Phase, dB ]  P"},
      {7, "Patern1 [ Dot, Line, Histogram ]               H"},
      {8, "Patern2 [ Dot, Line, Histogram, - ]            -"},
      {9, "First point [ 0 - 1022 ]                    7"},
      {10, "Last  point [ 1 - 1023 ]                    33"},
  };
  for (const auto& r : rows) {
    const std::string line = cells(r.row);
    EXPECT_EQ(line.substr(0, 11), "         # ") << line;
    // Drops the right border and the padding before it. The text starts at position 11, so its
    // length is end - 10.
    const size_t end = line.find_last_not_of(" #");
    EXPECT_EQ(line.substr(11, end == std::string::npos ? 0 : end - 10), r.text);
  }
}

TEST_F(MemoryPlot, EachPatternDrawsItsCurveInItsColour) {
  // Curve 0 holds 0, 1, 2, ...: point i lies at pixel (2 i + 100, 200 - 10 i); curve 1
  // holds -i, at (2 i + 100, 200 + 10 i). The plot's lower bound -5 lies at y 250.
  using Pixels = std::vector<std::pair<int, int>>;
  const struct {
    char pattern;
    Pixels colour2, colour3, blank;
  } cases[] = {
      {'D', {{104, 180}, {106, 170}, {110, 150}}, {{104, 220}, {106, 230}, {110, 250}},
       {{102, 190}, {112, 140}, {105, 175}, {105, 225}}},
      {'L', {{104, 180}, {105, 175}, {110, 150}}, {{104, 220}, {105, 225}, {110, 250}},
       {{102, 190}, {112, 140}, {103, 185}}},
      // The bars of curve 1 are drawn over those of curve 0 below y 220.
      {'H', {{104, 180}, {104, 215}, {110, 150}, {110, 200}}, {{104, 220}, {104, 250}, {110, 250}},
       {{105, 175}, {104, 251}, {112, 140}, {104, 179}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    start("");
    hand_mapping();
    // Values are set well past the plotted points 2 to 5, so the blank probes at points 1 and 6
    // show that the range was respected and not that data was lacking.
    for (int i = 0; i < 20; ++i) {
      curves[0][i] = i;
      curves[1][i] = -i;
    }
    params.first_point = 2;
    params.last_point = 5;
    params.pattern1 = c.pattern;
    params.pattern2 = c.pattern;
    // Points 2 to 5 lie at x 104, 106, 108 and 110. Only a line colours x 105 between them, and
    // only a bar fills the column from its point down to y 250. At x 104 the bar of curve 0 starts
    // at 180 and that of curve 1 at 220, so 215 keeps colour 2 and 220 shows colour 3.
    draw_curves();
    for (auto [x, y] : c.colour2) EXPECT_EQ(pc::g_pixel(x, y), 2) << x << "," << y;
    for (auto [x, y] : c.colour3) EXPECT_EQ(pc::g_pixel(x, y), 3) << x << "," << y;
    for (auto [x, y] : c.blank) EXPECT_EQ(pc::g_pixel(x, y), 0) << x << "," << y;
  }
  // Without a second curve nothing is drawn in colour 3.
  start("");
  // The curves are not refilled here: the last check at (104, 180) relies on the values the loop
  // left in them.
  hand_mapping();
  params.pattern1 = 'L';
  params.pattern2 = '-';
  draw_curves();
  const pc::GraphicsConfig g = pc::g_config();
  int colour3 = 0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) colour3 += pc::g_pixel(x, y) == 3;
  EXPECT_EQ(colour3, 0);
  // Proves that the first curve was drawn, so the zero count above does not come from an empty
  // screen.
  EXPECT_EQ(pc::g_pixel(104, 180), 2);
}

// The active memory is named first and the other one second, so making memory 1 active swaps the
// descriptions. With pattern '-' the second description is left out.
TEST_F(MemoryPlot, TheTitleNamesTheScaleAndEachCurvesDescription) {
  const struct {
    int active;
    char pattern2;
    const char* title;
  } cases[] = {
      {1, 'L', "ZQ Y_scale : M second  first"},
      {0, '-', "ZQ Y_scale : M first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    start("");
    ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
    fill(0, {1.0}, {}, 'T', "first");
    fill(1, {1.0}, {}, 'T', "second");
    session.active_memory = static_cast<int16_t>(c.active);
    params.plot_scale = 'M';
    params.pattern2 = c.pattern2;
    draw_title();
    EXPECT_EQ(layer_row(0), c.title);
    // Each description stands in its curve's colour: the legend.
    const std::string title = c.title;
    // The prefix up to the scale letter and its blank takes columns 0 to 14, so the first
    // description starts at 15. The double blank after it marks the change of colour: "second"
    // fills 15 to 20, and from 21 on, blanks included, colour 3 is expected. Without a second
    // curve the search gives npos and colour 2 runs to the end.
    const size_t second = title.find("  ", 15);
    for (size_t col = 0; col < title.size(); ++col) {
      const int colour = col < 15 ? 1 : (second == std::string::npos || col < second ? 2 : 3);
      EXPECT_EQ(pc::g_text_layer()[col].attr & 0x0F, colour) << col;
    }
  }
}

}  // namespace

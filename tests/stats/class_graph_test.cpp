// The class analysis graph: one bar per class in colour 2, the fitted law as a
// polyline in colour 3, the title line, and the study's world window when the
// analysis asks for the graph.
#include "stats/class_graph.h"

#include <gtest/gtest.h>

#include <string>

#include "files/workbench_fixture.h"
#include "pc/graphics.h"
#include "plot/curves.h"
#include "stats/class_analysis.h"

namespace {

class ClassGraph : public WorkbenchTest {};

TEST_F(ClassGraph, BarsShowTheCountsAndThePolylineTheLaw) {
  start("");
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  // Three classes from 0 to 2: class k at X = k. Pixel x = 100 X + 50.5, y = 200.5 - 20 Y.
  class_study = ClassStudy{};
  class_study.class_count = 3;
  class_study.scale = 1.0;
  class_study.offset = 0.0;
  const double observed[] = {2, 0, 3}, expected[] = {1, 2, 1};
  for (int k = 0; k < 3; ++k) {
    curves[0][k] = observed[k];
    curves[1][k] = expected[k];
  }
  params.plot.x_scale = 100.0;
  params.plot.x_offset = 50.5;
  params.plot.y_scale = -20.0;
  params.plot.y_offset = 200.5;
  draw_class_graph();
  const struct {
    int x, y, colour;
  } cases[] = {
      {50, 160, 2}, {50, 190, 2}, {50, 200, 2}, {50, 159, 0},    // bar of 2
      {150, 200, 2}, {150, 190, 0},                              // bar of 0: one pixel
      {250, 140, 2}, {250, 200, 2}, {250, 139, 0},               // bar of 3
      {50, 180, 3}, {100, 170, 3}, {150, 160, 3}, {200, 170, 3}, // the law over the bars
      {250, 180, 3}, {251, 180, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::g_pixel(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(ClassGraph, TheAnalysisPlotsItsClassRangeAndTheTitle) {
  // Dialog: 10 classes from 0 to 9, no reject; then the graph, quit, no retrieval.
  start("10<Enter>0<Enter>9<Enter>N<dump>Y<dump>QN");
  install_class_graph();
  params.current_nb_points = 16;
  std::vector<double> values;
  for (int i = 0; i < 16; ++i) values.push_back(i % 4 == 0 ? 2.0 : 5.0 + (i % 3));
  fill(0, values, {}, 'T');
  class_analysis();
  class_graph_hook = nullptr;
  // Counts: 4 in class 2, and 4, 4, 4 in classes 5, 6, 7 (i % 3 over the 12 others).
  EXPECT_EQ(double(params.plot.entry_window[0]), 0.0);
  EXPECT_EQ(double(params.plot.entry_window[1]), 9.0);
  EXPECT_EQ(double(params.plot.entry_window[2]), 0.0);
  double largest = 0;
  for (int k = 0; k < 10; ++k) largest = std::max({largest, curves[0][k], curves[1][k]});
  EXPECT_EQ(double(params.plot.entry_window[3]), largest);
  EXPECT_GE(largest, 4.0);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_TRUE(dump_contains(1, "ZQ  Signal amplitude distribution analysis.")) << dumps[1];
  EXPECT_EQ(error_log(), "");
}

TEST_F(ClassGraph, TheTitleStandsOnTheFirstRow) {
  start("");
  ASSERT_NE(pc::g_set_mode_rows(18, 30), 0);
  draw_class_title();
  const pc::Cell* layer = pc::g_text_layer();
  const std::string title = "ZQ  Signal amplitude distribution analysis.";
  std::string row;
  for (size_t c = 0; c < title.size(); ++c) row += static_cast<char>(layer[c].ch);
  EXPECT_EQ(row, title);
  for (size_t c = 0; c < title.size(); ++c) EXPECT_EQ(layer[c].attr & 0x0F, 1) << c;
}

}  // namespace

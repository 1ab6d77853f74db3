// Tick labels: three decimals wherever they tell the ticks apart, else the
// fewest significant digits that do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/tick_labels.h"

namespace {

TEST(TickLabels, ThreeDecimalsUnlessTwoLabelsWouldReadAlike) {
  struct Case {
    double first, last;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {0, 511, {"0.000", "102.200", "204.400", "306.600", "408.800", "511.000"}},
      {-1.51, 1.51, {"-1.510", "-0.906", "-0.302", "0.302", "0.906", "1.510"}},
      // A spectrum's rounding noise: "%5.3lf" gives 0.000 and -0.000 four times.
      {-5e-16, 1e-17, {"-5e-16", "-4e-16", "-3e-16", "-2e-16", "-9e-17", "1e-17"}},
      // 0.000 and -0.000 read alike too.
      {-2e-4, 3e-4, {"-0.0002", "-0.0001", "0", "0.0001", "0.0002"}},  // the sixth lost in rounding
      {1000000, 1000001, {"1000000.000", "1000000.200", "1000000.400", "1000000.600", "1000000.800", "1000001.000"}},
      {1, 1 + 5e-9, {"1", "1.000000001", "1.000000002", "1.000000003", "1.000000004"}},
  };
  for (const Case& c : cases) {
    const std::vector<double> values = tick_values(c.first, c.last, (c.last - c.first) / 5);
    EXPECT_EQ(tick_labels(values), c.labels) << c.first << " .. " << c.last;
  }
}

TEST(TickLabels, TicksEndWhereTheStepIsLost) {
  EXPECT_EQ(tick_values(1e16, 1e16 + 2, 0.4).size(), 1u);
  EXPECT_EQ(tick_values(0, 1, 0.2).size(), 6u);
  // Values that are alike stay alike: no number of digits tells them apart.
  EXPECT_EQ(tick_labels({2.5, 2.5}), (std::vector<std::string>{"2.500", "2.500"}));
}

}  // namespace

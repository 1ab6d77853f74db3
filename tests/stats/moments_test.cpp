// The moments routine against the definitions, its errors 5 and 6, and the
// statistics screen with its exact lines and the class limits it stores.
#include "stats/moments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"

namespace {

// The moments straight from their definitions, in long double.
Moments reference_moments(const std::vector<double>& x) {
  const long double n = static_cast<long double>(x.size());
  long double mean = 0;
  for (double v : x) mean += v;
  mean /= n;
  long double abs_sum = 0, m2 = 0, m3 = 0, m4 = 0;
  for (double v : x) {
    long double d = v - mean;
    abs_sum += std::fabs(d);
    m2 += d * d;
    m3 += d * d * d;
    m4 += d * d * d * d;
  }
  long double var = m2 / (n - 1);
  long double sdev = std::sqrt(var);
  return {static_cast<double>(mean), static_cast<double>(abs_sum / n), static_cast<double>(sdev),
          static_cast<double>(var), static_cast<double>(m3 / n / (sdev * sdev * sdev)),
          static_cast<double>(m4 / n / (var * var) - 3)};
}

class MomentsTest : public WorkbenchTest {};

TEST_F(MomentsTest, AgreesWithTheDefinitions) {
  std::vector<double> ramp32;
  for (int i = 0; i < 32; ++i) ramp32.push_back(std::sin(0.7 * i) * 3.0 + 0.01 * i * i);
  const std::vector<std::vector<double>> sets = {
      {1, 2, 3, 4}, {1, 2}, {2, -1, 7}, {0.5, 0.25, -3, 8, 1e3}, ramp32,
  };
  start("");
  for (const auto& x : sets) {
    SCOPED_TRACE(x.size());
    Moments got{};
    ASSERT_EQ(moment(x.data(), static_cast<int>(x.size()), &got), 0);
    Moments want = reference_moments(x);
    auto near = [](double a, double b) { EXPECT_NEAR(a, b, 1e-12 * std::max(1.0, std::fabs(b))); };
    near(got.ave, want.ave);
    near(got.adev, want.adev);
    near(got.sdev, want.sdev);
    near(got.var, want.var);
    near(got.skew, want.skew);
    near(got.curt, want.curt);
  }
  // 1, 2, 3, 4 by hand: kurtosis 10.25 / (4 (5/3)^2) - 3.
  Moments m{};
  const double four[] = {1, 2, 3, 4};
  moment(four, 4, &m);
  EXPECT_DOUBLE_EQ(m.ave, 2.5);
  EXPECT_DOUBLE_EQ(m.adev, 1.0);
  EXPECT_DOUBLE_EQ(m.var, 5.0 / 3.0);
  EXPECT_DOUBLE_EQ(m.skew, 0.0);
  EXPECT_DOUBLE_EQ(m.curt, 10.25 / (4 * 25.0 / 9.0) - 3.0);
}

TEST_F(MomentsTest, FewerThanTwoValuesOrNoVarianceAreReported) {
  start("AA" "A");
  const double one[] = {3.0};
  Moments m{};
  EXPECT_EQ(moment(one, 1, &m), -1);
  EXPECT_EQ(moment(one, 0, &m), -1);
  EXPECT_NE(error_log().find("#005"), std::string::npos);
  EXPECT_NE(error_log().find("N must be at least 2 in 'moment'"), std::string::npos);

  const std::vector<double> equal(8, 2.5);
  EXPECT_EQ(moment(equal.data(), 8, &m), 0);
  EXPECT_NE(error_log().find("No skew/kurtosis available when variance = 0 in 'moment'"), std::string::npos);
  EXPECT_EQ(m.ave, 2.5);
  EXPECT_EQ(m.var, 0.0);
  EXPECT_EQ(m.skew, 0.0);
  EXPECT_EQ(m.curt, 0.0);
}

TEST_F(MomentsTest, TheReportShowsItsLinesAndStoresTheClassLimits) {
  start("<dump>x");
  session.active_memory = 1;
  fill(1, {4, 2, 1, 3}, {}, 'T');
  moments_report();
  auto rows = dump_rows(0);
  ASSERT_EQ(rows.size(), 25u);
  const std::vector<std::pair<int, std::string>> lines = {
      {0, "Moments of the distribution :"},
      {3, "Mean               :  2.500e+00"},
      {4, "Average deviation  :  1.000e+00"},
      {5, "Standard deviation :  1.291e+00"},
      {6, "Variance           :  1.667e+00"},
      {7, "Skewness           :  0.000e+00"},
      {8, "Kurtosis           : -2.078e+00"},
      {10, "Minimum            :  1.000e+00"},
      {11, "Maximum            :  4.000e+00"},
      {24, "Strike any key to continue ...."},
  };
  for (const auto& [row, text] : lines) EXPECT_EQ(rows[row], text) << row;
  EXPECT_EQ(double(params.class_lower), 1.0);
  EXPECT_EQ(double(params.class_upper), 4.0);
}

TEST_F(MomentsTest, EveryCountFromTwoOnIsReportedAndFewerRefused) {
  // 32 points are analysed like any other count.
  start("<dump>x");
  std::vector<double> x(32);
  for (int i = 0; i < 32; ++i) x[i] = i - 10;
  fill(0, x, {}, 'T');
  moments_report();
  EXPECT_EQ(dump_row(0, 0), "Moments of the distribution :");
  EXPECT_EQ(double(params.class_lower), -10.0);
  EXPECT_EQ(double(params.class_upper), 21.0);

  // An empty memory: error 5 and no results screen (no key is waited for).
  start("A");
  params.class_lower = -7.0;
  moments_report();
  EXPECT_NE(error_log().find("#005"), std::string::npos);
  EXPECT_EQ(double(params.class_lower), -7.0);

  // Eight equal values: error 6, then the results with zero skewness and kurtosis.
  start("A<dump>x");
  fill(0, std::vector<double>(8, -0.75), {}, 'T');
  moments_report();
  EXPECT_EQ(dump_row(0, 7), "Skewness           :  0.000e+00");
  EXPECT_EQ(dump_row(0, 8), "Kurtosis           :  0.000e+00");
  EXPECT_EQ(dump_row(0, 10), "Minimum            : -7.500e-01");
  EXPECT_EQ(dump_row(0, 11), "Maximum            : -7.500e-01");
}

TEST_F(MomentsTest, TheExtremesTakeEveryValueNotBeyondThemFromTheLimits) {
  // A value takes the minimum when it is not greater than it and the maximum
  // when it is not less, starting from 1e10 and -1e10: a NaN takes both places
  // until an ordinary value follows, and values beyond the limits leave them.
  struct Case {
    std::vector<double> values;
    double minimum, maximum;
  } cases[] = {
      {{2.0, NAN, 5.0, 3.0}, 3.0, 5.0},
      {{4.0, 1.0, NAN}, NAN, NAN},
      {{2e10, 3e10}, 1e10, 3e10},
      {{-2e10, -3e10}, -3e10, -1e10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    start("AA");  // the floating-point report a NaN may raise, then the closing key
    fill(0, c.values, {}, 'T');
    moments_report();
    const double minimum = params.class_lower, maximum = params.class_upper;
    if (std::isnan(c.minimum)) {
      EXPECT_TRUE(std::isnan(minimum));
      EXPECT_TRUE(std::isnan(maximum));
    } else {
      EXPECT_EQ(minimum, c.minimum);
      EXPECT_EQ(maximum, c.maximum);
    }
  }
}

}  // namespace

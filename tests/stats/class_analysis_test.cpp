// Class analysis: counting at the class edges with and without reject, the
// histogram moments and the fitted law against a reference computed here, the
// sigma-0 cases, and the dialog with its screen, retrieval and graph hook.
#include "stats/class_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"
#include "plot/curves.h"
#include "stats/moments.h"

namespace {

// The histogram statistics from their definitions, with x_k = lower + k w.
struct Reference {
  double mean, sigma, chi2;
  std::vector<double> expected;
};
Reference reference(const std::vector<double>& observed, int points, double lower, double upper) {
  const int count = static_cast<int>(observed.size());
  const double w = (upper - lower) / (count - 1);
  const double used = std::accumulate(observed.begin(), observed.end(), 0.0);
  double s1 = 0, s2 = 0;
  for (int k = 0; k < count; ++k) {
    s1 += observed[k] * (lower + k * w);
    s2 += observed[k] * (lower + k * w) * (lower + k * w);
  }
  Reference r{s1 / points, std::sqrt(s2 / points - (s1 / points) * (s1 / points)), 0, {}};
  double total = 0;
  for (int k = 0; k < count; ++k) {
    double z = (lower + k * w - r.mean) / r.sigma;
    r.expected.push_back(std::exp(-z * z / 2) / (r.sigma * std::sqrt(2 * M_PI)));
    total += r.expected.back();
  }
  for (int k = 0; k < count; ++k) {
    r.expected[k] *= used / total;
    r.chi2 += (observed[k] - r.expected[k]) * (observed[k] - r.expected[k]) / r.expected[k];
  }
  return r;
}

std::vector<double> first(const double* array, int count) { return {array, array + count}; }

TEST(ClassCounting, ValuesAtTheClassEdgesFallAsTheTruncationSays) {
  // Ten classes from 0 to 9: class step 1.
  const std::vector<double> values = {-1.0, -0.5, 0.0, 0.99, 1.0, 4.5, 8.999, 9.0, 9.5, 10.0, -1e300, 1e300, NAN};
  struct Case {
    bool reject;
    std::vector<double> observed;
    int used;
  } cases[] = {
      {true, {3, 1, 0, 0, 1, 0, 0, 0, 1, 2}, 8},
      {false, {6, 1, 0, 0, 1, 0, 0, 0, 1, 4}, 13},
  };
  std::vector<double> observed(20, 5.0), expected(20, 5.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reject);
    ClassStudy s = study_classes(values.data(), static_cast<int>(values.size()), 10, 0.0, 9.0, c.reject,
                                 observed.data(), expected.data());
    EXPECT_EQ(first(observed.data(), 10), c.observed);
    EXPECT_EQ(s.used, c.used);
    EXPECT_EQ(s.points, 13);
    EXPECT_EQ(observed[12], 0.0);  // zeroed up to the number of values
    Reference r = reference(c.observed, 13, 0.0, 9.0);
    EXPECT_NEAR(s.mean, r.mean, 1e-12);
    EXPECT_NEAR(s.sigma, r.sigma, 1e-12);
    ASSERT_TRUE(s.fitted);
    EXPECT_NEAR(s.chi2, r.chi2, 1e-9 * r.chi2);
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(expected[k], r.expected[k], 1e-12) << k;
    EXPECT_NEAR(std::accumulate(expected.begin(), expected.begin() + 10, 0.0), c.used, 1e-9);
    EXPECT_EQ(s.y_max, *std::max_element(c.observed.begin(), c.observed.end()));
  }
}

TEST(ClassCounting, UniformValuesLeaveTheLastClassEmpty) {
  std::vector<double> values;
  for (int i = 0; i < 1024; ++i) values.push_back((i + 0.5) / 1024);
  std::vector<double> observed(1024), expected(1024);
  ClassStudy s = study_classes(values.data(), 1024, 10, 0.0, 1.0, true, observed.data(), expected.data());
  EXPECT_EQ(s.used, 1024);
  EXPECT_EQ(observed[9], 0.0);
  EXPECT_NEAR(s.mean, 36.0 / 81.0, 0.005);
  EXPECT_NEAR(std::accumulate(expected.begin(), expected.begin() + 10, 0.0), 1024.0, 1e-9);
}

TEST(ClassCounting, ASigmaOfZeroFitsNoLaw) {
  struct Case {
    std::vector<double> values;
    double lower, upper;
    bool fitted;
  } cases[] = {
      {std::vector<double>(128, 0.3), 0.0, 0.9, false},  // every point in one class
      // One class whose value 1/3 leaves the moment sums a rounding error above 0.
      {std::vector<double>(100, 0.35), -1.0, 1.0, false},
      {std::vector<double>(64, 50.0), 0.0, 0.9, false},  // nothing counted
      {{0.0, 0.0, 0.0, 50.0}, 0.0, 0.9, false},          // one class at value 0, one rejected
      {{0.3, 0.3, 0.3, 50.0}, 0.0, 0.9, true},           // one class, one rejected: sigma > 0
  };
  for (const Case& c : cases) {
    std::vector<double> observed(1024), expected(1024, 1.0);
    int n = static_cast<int>(c.values.size());
    ClassStudy s = study_classes(c.values.data(), n, 10, c.lower, c.upper, true, observed.data(),
                                 expected.data());
    EXPECT_EQ(s.fitted, c.fitted) << n;
    if (!c.fitted) {
      EXPECT_EQ(s.sigma, 0.0);
      EXPECT_EQ(s.chi2, 0.0);
      EXPECT_EQ(std::accumulate(expected.begin(), expected.begin() + 10, 0.0), 0.0);
    } else {
      EXPECT_GT(s.sigma, 0.0);
    }
  }
}

class ClassDialog : public WorkbenchTest {
 protected:
  // Sixteen values between -1.8 and 1.9 that sit on no class edge.
  void fill_signal(int index) {
    std::vector<double> x;
    for (int i = 0; i < 16; ++i) x.push_back(std::sin(1.3 * i + 0.2) * 1.8 + 0.05 * (i % 3));
    fill(index, x, std::vector<double>(16, 0.75), 'T', "Signal");
    values = x;
  }
  static int row_with(const std::vector<std::string>& rows, const std::string& text) {
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r].find(text) != std::string::npos) return static_cast<int>(r);
    return -1;
  }
  static std::string format(const char* f, double v) {
    char text[64];
    std::snprintf(text, sizeof text, f, v);
    return text;
  }
  std::vector<double> values;
};

TEST_F(ClassDialog, ShowsTheStudyAndRetrievesTheCountsIntoTheActiveMemory) {
  start("12<Enter>-2.5<Enter>2.5<Enter>n<dump>NY");
  params.current_nb_points = 16;
  params.plot_scale = 'D';
  session.active_memory = 1;
  fill_signal(1);
  fill(0, {5.0}, {}, 'T');
  const std::string memory0 = memory_image(0);
  class_analysis();

  // Reference counts: class k holds lower + k w <= x < lower + (k + 1) w, class 0
  // also the values above lower - w.
  const double lower = -2.5, upper = 2.5, w = (upper - lower) / 11;
  std::vector<double> observed(12, 0.0);
  for (double x : values) observed[static_cast<int>(std::trunc((x - lower) / w))] += 1;
  Reference r = reference(observed, 16, lower, upper);

  auto rows = dump_rows(0);
  const std::vector<std::string> lines = {
      "Class analysis statistics.",
      "Study was performed with 12 class",
      "Lower and upper limits were : -2.500000 , 2.500000",
      "Number of points : 16",
      "Number used : 16",
      "Mean  = " + format("%lf", r.mean),
      "Sigma = " + format("%lf", r.sigma),
      "Khi^2 = " + format("%lf", r.chi2),
      "Graphical study required ? [ Y,N ]",
  };
  int previous = -1;
  for (const auto& line : lines) {
    int row = row_with(rows, line);
    EXPECT_GT(row, previous) << line;
    previous = row;
  }
  EXPECT_EQ(params.class_count, 12);
  EXPECT_EQ(double(params.class_lower), -2.5);
  EXPECT_EQ(double(params.class_upper), 2.5);
  EXPECT_EQ(params.plot_scale, 'R');

  SignalMemory m = memory(1);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(m.re[k], observed[k]) << k;
    EXPECT_NEAR(m.im[k], r.expected[k], 1e-9) << k;
  }
  EXPECT_EQ(m.re[12], 0.0);
  EXPECT_EQ(m.im[15], 0.0);
  EXPECT_EQ(m.descriptor.nb_points, 16);
  EXPECT_STREQ(m.descriptor.description, "Signal");
  EXPECT_EQ(memory_image(0), memory0);
}

TEST_F(ClassDialog, TheStatisticsScreenProposesTheSignalsOwnRange) {
  start("x<Enter><Enter><Enter><Enter><dump>NN");
  params.current_nb_points = 16;
  params.class_count = 10;
  fill_signal(0);
  moments_report();
  class_analysis();
  double lo = *std::min_element(values.begin(), values.end());
  double hi = *std::max_element(values.begin(), values.end());
  // The fields hold four decimals, so the limits come back rounded to them.
  EXPECT_NEAR(double(params.class_lower), lo, 5e-5);
  EXPECT_NEAR(double(params.class_upper), hi, 5e-5);
  auto rows = dump_rows(0);
  EXPECT_GE(row_with(rows, "Number used : 16"), 0);
  EXPECT_GE(row_with(rows, "Lower and upper limits were : " + format("%lf", params.class_lower)), 0);
}

TEST_F(ClassDialog, TheFormRefusesWhatItsBoundsAndLettersDoNotAllow) {
  // 200 classes with 128 points is refused, then 64 taken; 'x' is refused, 'y' rejects.
  start("200<Enter><C-Home><Home>64<Enter><Enter><Enter>xy<dump>NN");
  params.current_nb_points = 128;
  params.class_lower = -1.0;
  params.class_upper = 1.0;
  std::vector<double> x(128, 0.0);
  x[0] = 5.0;  // above the range: rejected
  x[1] = 0.5;
  fill(0, x, {}, 'T');
  class_analysis();
  EXPECT_EQ(params.class_count, 64);
  EXPECT_GE(row_with(dump_rows(0), "Number used : 127"), 0);
}

// Esc takes the values in the fields, but a value the form refuses goes back to
// the one it opened with. A count that was out of reach from the start (a
// settings file may hold any) is kept if the analysis can run with it, and ends
// the operation with the parameters restored if it cannot (2 .. 1024 classes).
TEST_F(ClassDialog, EscTakesTheFieldsButNoValueTheFormRefuses) {
  struct Case {
    const char* keys;
    int opening_count;
    int count;          // class_count afterwards
    double lower;       // class_lower afterwards
    bool studied;       // the analysis ran (with `count` classes)
  } cases[] = {
      {"12<Esc><dump>NN", 20, 12, -3.0, true},
      {"5<Esc><dump>NN", 20, 20, -3.0, true},     // 5 is below ten: the 20 shown
      {"1<Esc><dump>NN", 12, 12, -3.0, true},
      {"<Enter>-5000<Esc><dump>NN", 12, 12, -3.0, true},
      {"<Enter>-2<Esc><dump>NN", 12, 12, -2.0, true},
      {"<Esc>", 1, 1, -3.0, false},               // one class: nothing to study
      {"7<Esc>", 2000, 2000, -3.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    params.current_nb_points = 16;
    params.class_count = static_cast<int16_t>(c.opening_count);
    params.class_lower = -3.0;
    params.class_upper = 3.0;
    params.plot_scale = 'D';
    fill_signal(0);
    class_analysis();
    EXPECT_EQ(params.class_count, c.count);
    EXPECT_EQ(double(params.class_lower), c.lower);
    EXPECT_EQ(double(params.class_upper), 3.0);
    if (c.studied) {
      ASSERT_EQ(dumps.size(), 1u);
      EXPECT_GE(row_with(dump_rows(0), "Study was performed with " + std::to_string(c.count) + " class"), 0);
      EXPECT_EQ(params.plot_scale, 'R');
    } else {
      EXPECT_TRUE(dumps.empty());
      EXPECT_EQ(params.plot_scale, 'D');
    }
  }
}

// A limit that its ten-character field cannot show whole (the statistics screen
// proposes the signal's minimum and maximum) is clamped into -1000 .. +1000, with
// a note; what is shown is what is used. A limit that fits is shown as it is.
TEST_F(ClassDialog, LimitsTooWideForTheirFieldsAreClampedWithANote) {
  struct Case {
    double lower, upper;
    const char* shown_lower;
    const char* shown_upper;
    bool note;
    const char* used;
  } cases[] = {
      {-12345.678, 123456.5, "-1000.0000", "+1000.0000", true, "-1000.000000 , 1000.000000"},
      {-12345.678, 2.5, "-1000.0000", "+2.5000", true, "-1000.000000 , 2.500000"},
      {-2.5, 99999.99, "-2.5000", "+1000.0000", true, "-2.500000 , 1000.000000"},
      {-9999.9999, 5000.0, "-9999.9999", "+5000.0000", false, "-9999.999900 , 5000.000000"},
      {-9999.99996, 0.5, "-1000.0000", "+0.5000", true, "-1000.000000 , 0.500000"},  // rounds to 11 places
      {NAN, INFINITY, "-1000.0000", "+1000.0000", true, "-1000.000000 , 1000.000000"},
      {-1e300, NAN, "-1000.0000", "+1000.0000", true, "-1000.000000 , 1000.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << " , " << c.upper);
    start("<dump><Esc><dump>NN");
    params.current_nb_points = 16;
    params.class_count = 10;
    params.class_lower = c.lower;
    params.class_upper = c.upper;
    fill_signal(0);
    class_analysis();
    ASSERT_EQ(dumps.size(), 2u);
    const auto dialog = dump_rows(0);
    EXPECT_GE(row_with(dialog, std::string("Lower class [ -1000 - +1000 ]  ") +
                                   std::string(10 - std::strlen(c.shown_lower), ' ') + c.shown_lower),
              0);
    EXPECT_GE(row_with(dialog, std::string("Upper class [ -1000 - +1000 ]  ") +
                                   std::string(10 - std::strlen(c.shown_upper), ' ') + c.shown_upper),
              0);
    EXPECT_EQ(row_with(dialog, "Note : limits clamped into -1000 .. +1000") >= 0, c.note);
    EXPECT_GE(row_with(dump_rows(1), std::string("Lower and upper limits were : ") + c.used), 0);
  }
}

TEST_F(ClassDialog, EqualLimitsEndSilently) {
  start("<Enter>1<Enter>1<Enter><Enter>");
  params.plot_scale = 'D';
  class_analysis();
  EXPECT_EQ(double(params.class_lower), 1.0);
  EXPECT_EQ(double(params.class_upper), 1.0);
  EXPECT_EQ(params.plot_scale, 'D');
}

TEST_F(ClassDialog, ASigmaOfZeroShowsTheCountsWithoutALaw) {
  start("10<Enter>0<Enter>0.9<Enter>N<dump>NY");
  params.current_nb_points = 32;
  fill(0, std::vector<double>(32, 0.3), std::vector<double>(32, 1.0), 'T');
  class_analysis();
  auto rows = dump_rows(0);
  EXPECT_GE(row_with(rows, "Number used : 32"), 0);
  EXPECT_GE(row_with(rows, "Sigma = 0.000000"), 0);
  EXPECT_GE(row_with(rows, "No normal law fitted when Sigma = 0 : no Khi^2 value."), 0);
  EXPECT_LT(row_with(rows, "Khi^2 ="), 0);
  SignalMemory m = memory(0);
  EXPECT_EQ(m.re[3], 32.0);
  EXPECT_EQ(m.re[2] + m.re[4], 0.0);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(m.im[k], 0.0) << k;
}

int graph_calls = 0;
int failing_graph() {
  ++graph_calls;
  return class_study.class_count == 10 ? 3 : 0;
}

TEST_F(ClassDialog, AFailingGraphIsReportedAndTheRetrievalStillAsked) {
  start("<Enter><Enter><Enter><Enter>YAN");
  params.current_nb_points = 16;
  params.class_count = 10;
  fill_signal(0);
  class_graph_hook = failing_graph;
  class_analysis();
  class_graph_hook = nullptr;
  EXPECT_EQ(graph_calls, 1);
  EXPECT_NE(error_log().find("Error code #3 occured into 'plot_graph'"), std::string::npos);
}

}  // namespace

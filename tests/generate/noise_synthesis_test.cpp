// The noise and window computations: uniform and Gaussian noise against the
// formulas over the random source, the noise gate (one point shorter than the
// signal's), its bounds, and the generated windows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "generate/noise_synthesis.h"
#include "generate/random_source.h"
#include "reference.h"

namespace {

// Runs the generator on a buffer with four spare points at the end. The filler 777 lies far from
// the values the tests expect, so a write past n shows up here, and a point left unwritten inside
// the record fails the caller's comparison.
std::vector<double> noise(const SystemParameters& p, int n) {
  std::vector<double> re(n + 4, 777.0);
  synthesize_noise(p, n, re.data());
  for (int i = n; i < n + 4; ++i) EXPECT_EQ(re[i], 777.0) << "point " << i << " past the record";
  re.resize(n);
  return re;
}

SystemParameters noise_settings(int type, double mean, double sigma, double delay, double duration) {
  // The 64 stays the same for records of 8 to 1024 points: the length that counts is the n handed
  // to synthesize_noise.
  SystemParameters p = reference::plain_settings(64);
  p.noise_type = static_cast<int16_t>(type);
  p.noise_mean = mean;
  p.noise_sigma = sigma;
  p.noise_delay = delay;
  p.noise_duration = duration;
  return p;
}

// Takes one draw for a uniform point and twelve for a Gaussian one, so it must be called once per
// written point, in ascending order, to stay in step with the generator.
double reference_noise(reference::Lcg& lcg, int type, double mean, double sigma) {
  // Draw 0 gives mean - 1.00015 sigma and draw 32767 gives mean + 0.99985 sigma: the range is
  // slightly lopsided because 16386 is not the exact middle.
  if (type == 1) return (lcg.draw() - 16386) / 32767.0 * sigma * 2.0 + mean;
  double sum = 0;
  for (int k = 0; k < 12; ++k) sum += lcg.draw() / 32767.0;
  // Twelve values between 0 and 1 sum to 6 on average with a variance of about 1, which makes
  // sigma the spread and limits a point to 6 sigma from the mean.
  return mean + sigma * (sum - 6.0);
}

TEST(NoiseSynthesis, GateAndDrawsFollowTheFormulas) {
  struct Case {
    double delay, duration;
    int n, first, last;  // written points; first > last: none
  };
  // The last point is start + length - 1, both products cut to whole numbers: for 0.1 and 0.3 of
  // 1024, 102 + 307 - 1 = 408.
  const Case cases[] = {
      {0, 0, 64, 0, -1},   {0, 1, 64, 0, 63},     {0.5, 0.5, 64, 32, 63}, {0.25, 0.5, 8, 2, 5},
      {0.1, 0.3, 1024, 102, 408},                 {0.9, 0.9, 16, 14, 15},  // held inside the record
      {1.0, 0.0, 8, 8, 7},
  };
  for (int type : {1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (type == 1 ? "uniform" : "Gaussian") << ", delay " << c.delay
                                      << ", duration " << c.duration << ", n " << c.n);
      const SystemParameters p = noise_settings(type, 1.5, 0.25, c.delay, c.duration);
      reset_random_source();
      const std::vector<double> re = noise(p, c.n);
      reference::Lcg lcg;
      for (int i = 0; i < c.n; ++i) {
        if (i >= c.first && i <= c.last) {
          ASSERT_NEAR(re[i], reference_noise(lcg, type, 1.5, 0.25), 1e-14) << "point " << i;
        } else {
          ASSERT_EQ(re[i], 0.0) << "point " << i;
        }
      }
      EXPECT_EQ(random_draw(), lcg.draw());  // no draw for a point outside the gate
    }
  }
}

TEST(NoiseSynthesis, UniformNoiseWithoutSpreadIsTheMean) {
  reset_random_source();
  const std::vector<double> re = noise(noise_settings(1, -3.25, 0, 0, 1), 64);
  // A zero sigma cancels the draw, so exact equality holds.
  EXPECT_EQ(re, std::vector<double>(64, -3.25));
}

TEST(NoiseSynthesis, ValuesStayWithinTheirBounds) {
  // One reset before the loop lets the 20 runs cover successive stretches of the sequence, while
  // the results stay repeatable.
  reset_random_source();
  for (int run = 0; run < 20; ++run) {
    const std::vector<double> uniform = noise(noise_settings(1, 10, 2, 0, 1), 1024);
    for (double v : uniform) {
      ASSERT_GE(v, 10 - 1.00015 * 2 - 1e-9);
      ASSERT_LE(v, 10 + 0.99985 * 2 + 1e-9);
    }
    const std::vector<double> gaussian = noise(noise_settings(2, -5, 3, 0, 1), 1024);
    double sum = 0;
    for (double v : gaussian) {
      ASSERT_GE(v, -5 - 6 * 3.0);
      ASSERT_LE(v, -5 + 6 * 3.0);
      sum += v;
    }
    EXPECT_NEAR(sum / 1024, -5, 0.5);  // 3 sigma of the mean of 1024 values is 0.28
  }
}

TEST(NoiseSynthesis, SuccessiveGenerationsDifferAndEveryStartRepeatsThem) {
  const SystemParameters p = noise_settings(2, 0, 1, 0, 1);
  reset_random_source();
  // The two initialisers run from left to right, so second continues where first stopped.
  const std::vector<double> first = noise(p, 128), second = noise(p, 128);
  EXPECT_NE(first, second);
  reset_random_source();
  EXPECT_EQ(noise(p, 128), first);
  EXPECT_EQ(noise(p, 128), second);
}

TEST(WindowSynthesis, TheGeneratedWindowIsTheFormula) {
  for (int type = 1; type <= 4; ++type) {
    for (int n : {8, 512}) {
      std::vector<double> re(n + 1, 5.0);
      synthesize_window(type, n, re.data());
      for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(re[i], reference::window(type, i, n), 1e-15) << "type " << type << " point " << i;
      }
      EXPECT_EQ(re[n], 5.0);
    }
  }
  // The peak falls on point n/2, not between the two middle points, so only the first point
  // reaches 0.
  std::vector<double> hanning(64);
  synthesize_window(1, 64, hanning.data());
  EXPECT_NEAR(hanning[0], 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(hanning[32], 1.0);
}

TEST(NoiseSynthesis, Descriptions) {
  EXPECT_STREQ(noise_description(1), "Uniform");
  EXPECT_STREQ(noise_description(2), "Gaussian");
  const char* const windows[] = {"", "Hanning", "Hamming", "Bartlett", "Blackmann_Harris", ""};
  for (int type = 0; type <= 5; ++type) EXPECT_STREQ(window_description(type), windows[type]) << type;
}

}  // namespace

// The random source: its sequence from the start value, the normal deviate
// built on it, and the redrawing of the draws that have no finite deviate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "generate/random_source.h"
#include "reference.h"

namespace {

TEST(RandomSource, StartsWithTheKnownDrawsAndFollowsTheCongruence) {
  reset_random_source();
  const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int expected : first) EXPECT_EQ(random_draw(), expected);

  reset_random_source();
  reference::Lcg lcg;
  for (int i = 0; i < 100000; ++i) {
    const int got = random_draw();
    ASSERT_EQ(got, lcg.draw()) << "draw " << i;
    ASSERT_GE(got, 0);
    ASSERT_LE(got, 32767);
  }
}

TEST(RandomSource, ResetReplaysTheSameSequence) {
  reset_random_source();
  std::vector<int> first_run;
  for (int i = 0; i < 50; ++i) first_run.push_back(random_draw());
  reset_random_source();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(random_draw(), first_run[i]);
}

TEST(RandomSource, NormalDeviatesFollowTheRationalApproximation) {
  reset_random_source();
  reference::Lcg lcg;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_DOUBLE_EQ(normal_deviate(), lcg.deviate()) << "deviate " << i;
  }
  // Both consumed the same number of draws, redraws included.
  EXPECT_EQ(random_draw(), lcg.draw());
}

TEST(RandomSource, TheFirstDeviatesAfterStartHaveTheSignOfTheirDraw) {
  // Draws 41 and 18467: u below one half gives a negative deviate, above a positive one.
  reset_random_source();
  const double first = normal_deviate(), second = normal_deviate();
  const double t1 = std::sqrt(-2.0 * std::log(41 / 32767.0));
  const double t2 = std::sqrt(-2.0 * std::log(1.0 - 18467 / 32767.0));
  auto approx = [](double t) {
    return t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                   (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  };
  EXPECT_NEAR(first, -approx(t1), 1e-12);
  EXPECT_NEAR(second, approx(t2), 1e-12);
  EXPECT_LT(first, -2.5);  // 41 / 32767 is the 0.125 % quantile: about -3.02
  EXPECT_GT(second, 0.0);
}

TEST(RandomSource, ADrawOfZeroOrOfTheTopIsDrawnAgain) {
  // Find the first draw after start that is 0 or 32767 and ask for the
  // deviate that would use it: the next draw decides instead.
  reference::Lcg scan;
  int position = 0;
  int value = scan.draw();
  while (value != 0 && value != 32767) {
    value = scan.draw();
    ++position;
  }
  reset_random_source();
  for (int i = 0; i < position; ++i) random_draw();
  const double deviate = normal_deviate();
  EXPECT_TRUE(std::isfinite(deviate));
  const double u = scan.draw() / 32767.0;  // the draw after the bad one
  const double p = u <= 0.5 ? u : 1.0 - u;
  ASSERT_GT(p, 0.0);
  const double t = std::sqrt(-2.0 * std::log(p));
  const double x = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                           (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  EXPECT_NEAR(deviate, u < 0.5 ? -x : x, 1e-12);
}

TEST(RandomSource, DeviatesHaveUnitSpreadAroundZero) {
  reset_random_source();
  const int count = 50000;
  double sum = 0, squares = 0;
  for (int i = 0; i < count; ++i) {
    const double z = normal_deviate();
    sum += z;
    squares += z * z;
  }
  const double mean = sum / count;
  EXPECT_NEAR(mean, 0.0, 0.02);
  EXPECT_NEAR(std::sqrt(squares / count - mean * mean), 1.0, 0.02);
}

}  // namespace

// The signal computation: each signal type against its formula, the jitter
// draws, then the window, the quantisation, the gate and the DC removal, each
// alone and chained, with expected values computed here from the formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "generate/random_source.h"
#include "generate/signal_synthesis.h"
#include "reference.h"

namespace {

using reference::kPi;
using Settings = SystemParameters;

// Runs the generator on a buffer with four guard points and returns just the n points of the
// record. A point the generator skipped would keep 12345 and fail the caller's comparison.
std::vector<double> synthesize(const Settings& p, int n) {
  std::vector<double> re(n + 4, 12345.0);  // the points after n must stay untouched
  synthesize_signal(p, n, re.data());
  for (int i = n; i < n + 4; ++i) EXPECT_EQ(re[i], 12345.0) << "point " << i << " past the record";
  re.resize(n);
  return re;
}

// One signal type: its settings and its value at sample time t (in sample
// periods) of a record of n points.
struct TypeCase {
  const char* name;
  // Writes only the fields of its own signal, so it has to be applied to a record from
  // plain_settings; jitter can be added afterwards.
  std::function<void(Settings&)> set;
  // Takes t as a double because a jittered sample falls between two points, or even before the
  // first.
  std::function<double(double t, int n)> value;
};

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The plain and the jittered test both run through it.
const std::vector<TypeCase>& type_cases() {
  static const std::vector<TypeCase> cases = {
      {"dual sine",
       [](Settings& p) {
         p.signal_type = 1;
         p.sin1_frequency = 3;
         p.sin1_amplitude = 2.5;
         p.sin1_phase = 30;
         p.sin2_frequency = 7;
         p.sin2_amplitude = 0.75;
       },
       [](double t, int n) {
         const double x = t / n;
         return 2.5 * std::sin(2 * kPi * 3 * x + kPi / 6) + 0.75 * std::sin(2 * kPi * 7 * x);
       }},
      {"dual sine without the second",
       [](Settings& p) {
         p.signal_type = 1;
         p.sin1_frequency = 5;
         p.sin1_amplitude = 1;
         // A phase of 90 degrees turns the sine into the cosine used as the expected value.
         p.sin1_phase = 90;
         p.sin2_frequency = 0;
         p.sin2_amplitude = 9;  // ignored: the second sine has no frequency
       },
       [](double t, int n) { return std::cos(2 * kPi * 5 * t / n); }},
      {"square wave 25 %",
       [](Settings& p) {
         p.signal_type = 2;
         p.square_frequency = 4;
         p.square_cyclic_ratio = 25;
         p.square_amplitude = 3;
       },
       [](double t, int n) {
         // The second sine is a threshold: 25 % gives sin(-pi/4), about -0.707, so the output is
         // high while the first sine exceeds 0.707. That is from 45 to 135 degrees, a quarter of
         // the period.
         return std::sin(2 * kPi * 4 * t / n) + std::sin(2 * kPi * (25.0 / 200 - 0.25)) > 0 ? 3.0 : 0.0;
       }},
      {"cardinal sine",
       [](Settings& p) {
         p.signal_type = 3;
         p.isine_max_frequency = 6;
         p.isine_phase_position = 0.5;
         p.isine_amplitude = 4;
       },
       [](double t, int n) {
         const double y = 2 * kPi * 6 * (t / n - 0.5);
         // The peak needs its own branch because sin(y) / y is 0 / 0 there; with an even n and no
         // jitter, point n/2 hits it exactly.
         return y == 0 ? 4.0 : 4 * std::sin(y) / y;
       }},
      {"decaying exponential",
       [](Settings& p) {
         p.signal_type = 6;
         p.decay_time_constant = 0.2;
         p.decay_amplitude = -7;
       },
       [](double t, int n) { return -7 * std::exp(-(t / n) / 0.2); }},
      {"sawtooth",
       [](Settings& p) {
         p.signal_type = 7;
         p.sawtooth_frequency = 3;
         p.sawtooth_amplitude = 6;
       },
       [](double t, int n) {
         const double period = n / 3.0;
         // Rounding down with floor also folds a negative t into the period. With n = 64 and
         // jitter 35, the first sample after a reset lies near t = -2.11; the period is 21.33, so
         // its phase is about 0.90 and its value about 5.4.
         return (t - period * std::floor(t / period)) / period * 6;
       }},
  };
  return cases;
}

TEST(SignalSynthesis, EachTypeFollowsItsFormula) {
  for (const TypeCase& c : type_cases()) {
    // Frequencies count cycles per record, since the formulas use t / n, so the same settings
    // serve for each length.
    for (int n : {8, 64, 1024}) {
      SCOPED_TRACE(testing::Message() << c.name << ", n " << n);
      Settings p = reference::plain_settings(n);
      c.set(p);
      const std::vector<double> re = synthesize(p, n);
      for (int i = 0; i < n; ++i) ASSERT_NEAR(re[i], c.value(i, n), 1e-12) << "point " << i;
    }
  }
}

TEST(SignalSynthesis, CardinalSineTakesItsAmplitudeAtThePeakAndTheIntegralSineSumsIt) {
  const int n = 64;
  Settings p = reference::plain_settings(n);
  p.signal_type = 3;
  p.isine_max_frequency = 5;
  p.isine_phase_position = 0.25;  // the peak falls on point 16
  p.isine_amplitude = 2;
  const std::vector<double> cardinal = synthesize(p, n);
  // Exact equality is possible because 16 / 64 - 0.25 is exactly 0, which selects the peak value
  // instead of the quotient.
  EXPECT_EQ(cardinal[16], 2.0);
  // The integral sine reads the same isine fields, so changing the type is enough.
  p.signal_type = 4;
  const std::vector<double> integral = synthesize(p, n);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double y = 2 * kPi * 5 * (static_cast<double>(i) / n - 0.25);
    // The expected integral is a plain running sum of the cardinal sine, not scaled by the sample
    // spacing.
    sum += y == 0 ? 2.0 : 2 * std::sin(y) / y;
    ASSERT_NEAR(integral[i], sum, 1e-12) << "point " << i;
  }
}

TEST(SignalSynthesis, SquareWaveEdgeRatios) {
  struct Case {
    double ratio;
    std::vector<double> want;  // n = 4, one period, amplitude 1
  };
  // The sine of one period at 0, 1/4, 1/2, 3/4 is 0, 1, ~0, -1.
  const Case cases[] = {
      {50, {0, 1, 1, 0}},   // high where the sine is above 0 (sin pi is 1.2e-16)
      {100, {1, 1, 1, 0}},  // high everywhere but where the sine is exactly -1
      {0, {0, 0, 0, 0}},
  };
  // The ratio sets the threshold added to the sine, sin(2 pi (ratio / 200 - 0.25)): 0 for 50, +1
  // for 100 and -1 for 0. The output is high only where the total is strictly above 0, so ratio 0
  // stays low even at the sine's peak.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio);
    Settings p = reference::plain_settings(4);
    p.signal_type = 2;
    p.square_frequency = 1;
    p.square_amplitude = 1;
    p.square_cyclic_ratio = c.ratio;
    EXPECT_EQ(synthesize(p, 4), c.want);
  }
}

TEST(SignalSynthesis, WithJitterNoneDrawsADeviatePerPointAndTheCalibrationPatternNone) {
  struct Case {
    int type;
    std::vector<double> want;
    int deviates;  // taken from the random source
  };
  const Case cases[] = {
      {0, std::vector<double>(8, 0.0), 8},
      {5, {0, 1, 0, 1, 0, 1, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    Settings p = reference::plain_settings(8);
    p.signal_type = static_cast<int16_t>(c.type);
    p.sampling_jitter = 40;
    reset_random_source();
    EXPECT_EQ(synthesize(p, 8), c.want);
    // Replaying the expected number of deviates and then comparing one more draw shows how much
    // the generator consumed. Counting deviates rather than draws matters because a deviate can
    // take more than one draw.
    reference::Lcg lcg;
    for (int k = 0; k < c.deviates; ++k) lcg.deviate();
    EXPECT_EQ(random_draw(), lcg.draw());
  }
  // Without jitter type 0 takes no draw.
  Settings p = reference::plain_settings(8);
  reset_random_source();
  EXPECT_EQ(synthesize(p, 8), std::vector<double>(8, 0.0));
  EXPECT_EQ(random_draw(), 41);  // the first draw after start
}

TEST(SignalSynthesis, JitterDisplacesEverySampleByAFreshDeviate) {
  for (const TypeCase& c : type_cases()) {
    SCOPED_TRACE(c.name);
    const int n = 64;
    Settings p = reference::plain_settings(n);
    c.set(p);
    p.sampling_jitter = 35;
    reset_random_source();
    const std::vector<double> re = synthesize(p, n);
    reference::Lcg lcg;
    for (int i = 0; i < n; ++i) {
      // A jitter of 35 displaces a sample by 0.7 sample periods per unit of deviate; the full 100
      // would give 2.
      const double t = i + lcg.deviate() * 35 / 50.0;
      ASSERT_NEAR(re[i], c.value(t, n), 1e-9) << "point " << i;
    }
    EXPECT_EQ(random_draw(), lcg.draw());  // one deviate per point, no more
  }
}

TEST(SignalSynthesis, TheSameJitteredRecordFollowsEveryStart) {
  Settings p = reference::plain_settings(256);
  p.signal_type = 1;
  p.sin1_frequency = 10;
  p.sin1_amplitude = 1;
  p.sampling_jitter = 100;
  reset_random_source();
  // The order of these two calls matters: first must start from the reset state so that the run
  // after the second reset can reproduce it.
  const std::vector<double> first = synthesize(p, 256);
  const std::vector<double> second = synthesize(p, 256);
  reset_random_source();
  EXPECT_EQ(synthesize(p, 256), first);
  EXPECT_NE(second, first);  // the source ran on between the two
}

TEST(SignalSynthesis, WindowWeightsTheWholeRecord) {
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE(testing::Message() << "window " << type);
    const int n = 32;
    Settings p = reference::plain_settings(n);
    p.signal_type = 6;
    p.decay_time_constant = 0.5;
    p.decay_amplitude = 2;
    p.window_type = static_cast<int16_t>(type);
    p.signal_delay = 0.5;  // the window ignores the gate
    p.signal_duration = 0.5;
    const std::vector<double> re = synthesize(p, n);
    for (int i = 0; i < n; ++i) {
      // The window is indexed from the start of the record, not of the gate. At point 16, the
      // first one kept, the Hanning weight is therefore 1; a window laid over the gate alone would
      // begin there with 0.
      const double want = i < 16 ? 0.0 : 2 * std::exp(-(i / 32.0) / 0.5) * reference::window(type, i, n);
      ASSERT_NEAR(re[i], want, 1e-14) << "point " << i;
    }
  }
}

TEST(SignalSynthesis, OneBitOnAPeakSampledSineGivesFourLevels) {
  // sin(2 pi 2 i / 8): 0, 1, 0, -1, ...: the range 2 is cut in 2^1 + 1 steps.
  Settings p = reference::plain_settings(8);
  p.signal_type = 1;
  p.sin1_frequency = 2;
  p.sin1_amplitude = 1;
  p.adc_bits = 1;
  const std::vector<double> re = synthesize(p, 8);
  // The step is 2/3, so a sample of 0 sits 1.5 steps above the minimum and is rounded down to
  // level 1, which is -1/3. Level 1/3 is allowed but stays unused, as no sample lies between 1/3
  // and 1.
  const double levels[] = {-1.0, -1.0 / 3, 1.0 / 3, 1.0};
  for (int i = 0; i < 8; ++i) {
    const double want = (i % 4 == 1) ? 1.0 : (i % 4 == 3) ? -1.0 : -1.0 / 3;
    EXPECT_NEAR(re[i], want, 1e-12) << "point " << i;
    EXPECT_TRUE(std::any_of(std::begin(levels), std::end(levels),
                            [&](double l) { return std::fabs(re[i] - l) < 1e-12; }));
  }
}

TEST(SignalSynthesis, QuantisationUsesTheRangeOfTheWholeRecord) {
  struct Case {
    double bits;
    int n;
  };
  // The number of bits may be fractional: 2.5 bits cut the range into 2^2.5 + 1, about 6.66,
  // steps.
  const Case cases[] = {{1, 64}, {3, 64}, {2.5, 128}, {12, 1024}, {19, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, n " << c.n);
    Settings p = reference::plain_settings(c.n);
    p.signal_type = 1;
    p.sin1_frequency = 3;
    p.sin1_amplitude = 5;
    p.sin1_phase = 10;
    p.sin2_frequency = 11;
    p.sin2_amplitude = 1.5;
    p.adc_bits = c.bits;
    const std::vector<double> re = synthesize(p, c.n);
    std::vector<double> raw(c.n);
    for (int i = 0; i < c.n; ++i) {
      const double x = static_cast<double>(i) / c.n;
      raw[i] = 5 * std::sin(2 * kPi * 3 * x + 2 * kPi * 10 / 360) + 1.5 * std::sin(2 * kPi * 11 * x);
    }
    // The range comes from the sampled points, not from the theoretical amplitude of 6.5, so it
    // depends on where the samples fall.
    const double lo = *std::min_element(raw.begin(), raw.end());
    const double hi = *std::max_element(raw.begin(), raw.end());
    const double step = (hi - lo) / (std::pow(2.0, c.bits) + 1);
    std::set<long> used;
    for (int i = 0; i < c.n; ++i) {
      const double level = std::floor((raw[i] - lo) / step);
      used.insert(static_cast<long>(level));
      ASSERT_NEAR(re[i], level * step + lo, 1e-9) << "point " << i;
    }
    // The maximum sits on a level of its own above the last full step, hence one more level than
    // steps: 3 bits give 9 steps and at most 10 levels, 0 to 9.
    EXPECT_LE(static_cast<double>(used.size()), std::pow(2.0, c.bits) + 2);
  }
}

// Equal minimum and maximum would make the step 0 and each level 0 / 0, which is NaN. Such a
// record has to come through unchanged.
TEST(SignalSynthesis, AFlatRecordIsNotQuantised) {
  Settings p = reference::plain_settings(16);
  p.signal_type = 6;
  p.decay_amplitude = 0;  // all zero: no range
  p.decay_time_constant = 1;
  p.adc_bits = 8;
  EXPECT_EQ(synthesize(p, 16), std::vector<double>(16, 0.0));
}

TEST(SignalSynthesis, TheGateKeepsPointsStartToStartPlusLengthInclusive) {
  struct Case {
    double delay, duration;
    int n, first, last;  // kept points; first > last: none
  };
  // The last point is start + length, one more than in the noise gate, and is held inside the
  // record. For 0.9 and 0.05 of 64 that is 57 + 3 = 60; for 0.3 and 0.9 of 8, 2 + 7 = 9 is cut to
  // 7. A zero duration at delay 0 still keeps point 0.
  const Case cases[] = {
      {0.25, 0.5, 8, 2, 6},   {0, 1, 8, 0, 7},       {0.5, 0.5, 16, 8, 15}, {0, 0, 16, 0, 0},
      {0.9, 0.05, 64, 57, 60}, {1.0, 0.0, 8, 8, 7},  {0.3, 0.9, 8, 2, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << ", duration " << c.duration << ", n " << c.n);
    Settings p = reference::plain_settings(c.n);
    p.signal_type = 6;
    // Such a slow decay stays above 0.998 over the record, so a kept point cannot be mistaken for
    // a gated zero.
    p.decay_time_constant = 1000;
    p.decay_amplitude = 1;
    p.signal_delay = c.delay;
    p.signal_duration = c.duration;
    const std::vector<double> re = synthesize(p, c.n);
    for (int i = 0; i < c.n; ++i) {
      if (i >= c.first && i <= c.last) {
        EXPECT_NEAR(re[i], std::exp(-(static_cast<double>(i) / c.n) / 1000), 1e-15) << "point " << i;
      } else {
        EXPECT_EQ(re[i], 0.0) << "point " << i;
      }
    }
  }
}

TEST(SignalSynthesis, DcRemovalSubtractsTheMeanOfAllPointsGatedZerosIncluded) {
  struct Case {
    double delay, duration;
    std::vector<double> want;
  };
  const Case cases[] = {
      {0, 1, {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5, -0.5, 0.5}},
      // points 4..7 keep 0, 1, 0, 1: the mean of all eight is 0.25
      {0.5, 0.5, {-0.25, -0.25, -0.25, -0.25, -0.25, 0.75, -0.25, 0.75}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay);
    Settings p = reference::plain_settings(8);
    // The calibration pattern of alternating 0 and 1 has means that are exact binary fractions,
    // which allows the comparison without a tolerance.
    p.signal_type = 5;
    p.remove_dc = 1;
    p.signal_delay = c.delay;
    p.signal_duration = c.duration;
    EXPECT_EQ(synthesize(p, 8), c.want);
  }
}

// Chains the stages with settings under which their order shows in the result: the window changes
// the range that sets the quantisation step, the gate must not narrow that range, and the mean has
// to include the gated zeros.
TEST(SignalSynthesis, WindowThenQuantisationThenGateThenDcRemoval) {
  const int n = 128;
  Settings p = reference::plain_settings(n);
  p.signal_type = 7;
  p.sawtooth_frequency = 2;
  p.sawtooth_amplitude = -4;
  p.window_type = 2;
  p.adc_bits = 4;
  p.signal_delay = 0.125;
  p.signal_duration = 0.5;
  p.remove_dc = 1;
  p.sampling_jitter = 20;
  // The reset puts the generator at the state a new Lcg starts from; without it the jitter below
  // would not match.
  reset_random_source();
  const std::vector<double> re = synthesize(p, n);

  reference::Lcg lcg;
  std::vector<double> want(n);
  for (int i = 0; i < n; ++i) {
    const double t = i + lcg.deviate() * 20 / 50.0;
    const double period = n / 2.0;
    // Jitter moves the time at which the sawtooth is read, but the window weight still goes by the
    // point number i.
    want[i] = (t - period * std::floor(t / period)) / period * -4 * reference::window(2, i, n);
  }
  // The range is taken over all 128 weighted points, before the gate clears some of them.
  const double lo = *std::min_element(want.begin(), want.end());
  const double hi = *std::max_element(want.begin(), want.end());
  // 4 bits give 2^4 + 1 = 17 steps.
  const double step = (hi - lo) / 17;
  for (double& v : want) v = std::floor((v - lo) / step) * step + lo;
  for (int i = 0; i < n; ++i) {
    // The gate starts at 0.125 x 128 = 16 and ends at 16 + 64 = 80, inclusive.
    if (i < 16 || i > 80) want[i] = 0;
  }
  // The sum runs over the whole record after gating, so removing the mean shifts the cleared
  // points away from 0 as well.
  double mean = 0;
  for (double v : want) mean += v / n;
  for (int i = 0; i < n; ++i) ASSERT_NEAR(re[i], want[i] - mean, 1e-9) << "point " << i;
}

TEST(SignalSynthesis, DescriptionsByType) {
  const char* const want[] = {"",           "Dual sinus",          "Square wave",    "Cardinal sine",
                              "Integral sine", "Calibration pattern", "Decaying expo.", "Sawtooth", ""};
  // The position in the table is the signal type; 8 is one past the last type, the sawtooth.
  for (int type = 0; type <= 8; ++type) EXPECT_STREQ(signal_description(type), want[type]) << type;
}

}  // namespace

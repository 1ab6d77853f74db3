// The transform against a direct DFT in long double and against a literal
// transcription of its specified arithmetic (bit for bit), its result codes,
// and the domain operations run on the headless PC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "analysis/fft.h"
#include "analysis/fft_fixture.h"
#include "support/headless_test.h"
#include "analysis/fft_paths.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "support/screen.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

// The specified algorithm, step for step with its 1-based indices: reversal for
// the inverse, the bit-reversal loop, the butterflies with the twiddle
// recurrence per stage, the division by N for the forward pass.
void literal_fft(int n, int direction, double* re, double* im) {
  const double pi = 4.0 * std::atan(1.0);
  // The 0.1 protects the truncation to int. The quotient of two rounded logarithms can fall just
  // below a whole number, and a plain cast would then lose a stage. For n = 8 the sum is about
  // 3.1, which gives 3.
  const int stages = static_cast<int>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.1);
  auto swap_points = [&](int a, int b) {  // 0-based
    std::swap(re[a], re[b]);
    std::swap(im[a], im[b]);
  };
  // Exchanging points k and N - k turns the forward transform that follows into the inverse.
  // Points 0 and N/2 are their own partners, so the loop ends at N/2 - 1: for N = 8 it swaps 1
  // with 7, 2 with 6 and 3 with 5. For N = 2 it does nothing.
  if (direction == 2) {
    for (int k = 1; k <= n / 2 - 1; ++k) swap_points(k, n - k);
  }
  // j is the 1-based bit-reversed partner of i, counted up by adding at the top bit and carrying
  // downwards. For N = 8 it runs 1, 5, 3, 7, 2, 6, 4 while i runs 1 to 7.
  int j = 1;
  // The loop must stop at n - 1. Its last step brings j to n, and from there the inner while would
  // halve m down to 0 with j at 1 and then not end.
  for (int i = 1; i <= n - 1; ++i) {
    // Testing i < j exchanges each pair once; without the test the second visit would undo the
    // first. For N = 8 the 1-based pairs are 2 with 5 and 4 with 7.
    if (i < j) swap_points(i - 1, j - 1);
    int m = n / 2;
    while (m < j) {
      j = j - m;
      m = m / 2;
    }
    j = j + m;
  }
  // Stage s joins pairs of finished transforms of length le2 into transforms of length le. In
  // stage 3, le is 8, le2 is 4 and the twiddle turns by pi/4 per step.
  for (int s = 1; s <= stages; ++s) {
    const int le = 1 << s, le2 = le / 2;
    double u_re = 1.0, u_im = 0.0;
    const double theta = pi / le2;
    // The minus sign gives the forward exponent. It serves the inverse too, because that direction
    // has already reversed its input.
    const double w_re = std::cos(theta), w_im = -std::sin(theta);
    for (int jj = 1; jj <= le2; ++jj) {
      for (int i = jj; i <= n; i += le) {
        const int a = i - 1, b = i + le2 - 1;
        const double t_re = re[b] * u_re - im[b] * u_im;
        const double t_im = re[b] * u_im + im[b] * u_re;
        // The order of these four assignments matters: point b is the old a minus t, so it must be
        // written before a is updated. t was computed first because both of its parts need the old
        // b.
        re[b] = re[a] - t_re;
        im[b] = im[a] - t_im;
        re[a] = re[a] + t_re;
        im[a] = im[a] + t_im;
      }
      // The twiddle is advanced by multiplication instead of by fresh cosines. The rounding this
      // accumulates is part of the expected bits, so a more accurate twiddle here would break the
      // comparison. Both new parts are computed before either is stored, as each needs the old
      // pair.
      const double next_re = u_re * w_re - u_im * w_im;
      const double next_im = u_re * w_im + u_im * w_re;
      u_re = next_re;
      u_im = next_im;
    }
  }
  if (direction == 1) {
    for (int k = 0; k < n; ++k) {
      re[k] = re[k] / n;
      im[k] = im[k] / n;
    }
  }
}

// The transform works in place, so callers that still need the input copy it first. The count
// comes from the real vector and must fit in int16_t; the imaginary vector must be equally long. A
// return of 0 means success.
int16_t run_fft(Signal& s, int direction) {
  return fft(static_cast<int16_t>(s.re.size()), static_cast<int16_t>(direction), s.re.data(),
             s.im.data());
}

// These are the counts the tests expect to be accepted, all powers of two. 1, 1025 and 2048 are
// among the refused counts further down.
const int kSizes[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

TEST(Fft, MatchesTheDirectTransformBothWaysForEverySize) {
  for (int n : kSizes) {
    for (int direction : {kForward, kInverse}) {
      SCOPED_TRACE(testing::Message() << "N = " << n << ", direction " << direction);
      const Signal input = random_signal(n, 100 + n + direction);
      Signal got = input;
      ASSERT_EQ(run_fft(got, direction), 0);
      const Signal want = direct_dft(input, direction == kForward);
      // Inverse results grow with N; the forward ones are averages.
      const double tolerance = (direction == kForward ? 1.0 : n) * 1e-14 * std::log2(2.0 * n);
      // The bound grows with the number of stages as well as with N. For 1024 points log2(2N) is
      // 11, so forward results may differ by 1.1e-13 and inverse ones by about 1.1e-10.
      EXPECT_LE(largest_difference(got, want), tolerance);
    }
  }
}

TEST(Fft, GivesTheBitsOfTheSpecifiedRecurrenceAndOrderOfOperations) {
  for (bool four_lanes : {true, false}) {
    // The call returns the earlier setting, which is put back after the sizes have run, so that
    // later tests see the choice they would have had. Both settings must give the same bits, not
    // merely close values.
    const bool previous = fft_allow_four_lanes(four_lanes);
    for (int n : kSizes) {
      for (int direction : {kForward, kInverse}) {
        for (bool real_only : {false, true}) {
          SCOPED_TRACE(testing::Message() << "N = " << n << ", direction " << direction
                                          << (real_only ? ", real input" : ", complex input")
                                          << (four_lanes ? ", four lanes" : ", two lanes"));
          Signal got = random_signal(n, 7 * n + direction, real_only);
          // Magnitudes spread over many decades, down to subnormals.
          for (int i = 0; i < n; i += 5) got.re[i] *= std::ldexp(1.0, -1030 + (i % 9) * 3);
          Signal want = got;
          ASSERT_EQ(run_fft(got, direction), 0);
          literal_fft(n, direction, want.re.data(), want.im.data());
          // memcmp is stricter than ==, since it tells -0.0 from 0.0. Real-only input has zero
          // imaginary parts, where a changed order of operations can show in nothing but the sign
          // of a zero.
          EXPECT_EQ(std::memcmp(got.re.data(), want.re.data(), n * sizeof(double)), 0);
          EXPECT_EQ(std::memcmp(got.im.data(), want.im.data(), n * sizeof(double)), 0);
        }
      }
    }
    fft_allow_four_lanes(previous);
  }
}

TEST(Fft, RoundTripsReturnTheInput) {
  for (int n : kSizes) {
    // Only the forward pass divides by N, so the pair restores the input in either order. Starting
    // with the inverse, the intermediate values are larger and the forward pass then averages them
    // back.
    for (int first : {kForward, kInverse}) {
      SCOPED_TRACE(testing::Message() << "N = " << n << ", first direction " << first);
      const Signal input = random_signal(n, 900 + n);
      Signal s = input;
      ASSERT_EQ(run_fft(s, first), 0);
      ASSERT_EQ(run_fft(s, first == kForward ? kInverse : kForward), 0);
      EXPECT_LE(largest_difference(s, input), 1e-14 * std::log2(2.0 * n));
    }
  }
}

TEST(Fft, KnownSpectraCarryTheFactorOneOverNAndTheNegativeExponent) {
  const int n = 64;
  struct Case {
    const char* name;
    double (*sample)(int i, int n);
    double (*bin_re)(int k, int n);
    double (*bin_im)(int k, int n);
  };
  // Each case fixes one convention. The constant gives 1 in bin 0, so the forward pass divides by
  // N. The cosine splits into 0.5 at bins 3 and 61. The impulse at 1 settles the sign of the
  // exponent: at bin 16 the imaginary part must be -1/64, and a positive exponent would give
  // +1/64.
  const Case cases[] = {
      {"constant 1", [](int, int) { return 1.0; }, [](int k, int) { return k == 0 ? 1.0 : 0.0; },
       [](int, int) { return 0.0; }},
      {"cos(2 pi 3 n / N)", [](int i, int m) { return std::cos(2 * 3.141592653589793 * 3 * i / m); },
       [](int k, int m) { return (k == 3 || k == m - 3) ? 0.5 : 0.0; }, [](int, int) { return 0.0; }},
      {"impulse at 1", [](int i, int) { return i == 1 ? 1.0 : 0.0; },
       [](int k, int m) { return std::cos(2 * 3.141592653589793 * k / m) / m; },
       [](int k, int m) { return -std::sin(2 * 3.141592653589793 * k / m) / m; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Signal s{std::vector<double>(n), std::vector<double>(n, 0.0)};
    for (int i = 0; i < n; ++i) s.re[i] = c.sample(i, n);
    ASSERT_EQ(run_fft(s, kForward), 0);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(s.re[k], c.bin_re(k, n), 1e-14) << "bin " << k;
      EXPECT_NEAR(s.im[k], c.bin_im(k, n), 1e-14) << "bin " << k;
    }
  }
}

TEST(Fft, RefusesBadCountsAndDirectionsBeforeChangingAnything) {
  struct Case {
    int n, direction, result;
  };
  // Code 1 stands for a bad count and code 3 for a bad direction. The count is judged first: {1,
  // 0} and {12, 0} are wrong in both and must return 1. 12, 96 and 1000 lie within the range but
  // are not powers of two.
  const Case cases[] = {
      {1, 1, 1},    {1025, 1, 1}, {0, 1, 1},  {-8, 2, 1}, {2048, 2, 1}, {1, 0, 1},
      {8, 0, 3},    {8, 3, 3},    {8, -1, 3}, {12, 1, 1}, {12, 0, 1},   {1000, 2, 1},
      {96, 1, 1},   {3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "N = " << c.n << ", direction " << c.direction);
    Signal s = random_signal(1024, 5);
    const Signal before = s;
    EXPECT_EQ(fft(static_cast<int16_t>(c.n), static_cast<int16_t>(c.direction), s.re.data(),
                  s.im.data()),
              c.result);
    // The full 1024-point vectors are compared, not just the first n points, so a reordering begun
    // before the refusal would show anywhere in the buffers.
    EXPECT_EQ(s.re, before.re);
    EXPECT_EQ(s.im, before.im);
  }
}

// ---- The domain operations, on the headless PC -----------------------------

// What the screen and the window library showed as each window closed.
struct ClosedWindow {
  int column, row, width, height;
  std::string screen;
};
// The close hook is a plain function that receives only the window handle, so its records go into
// this shared list. A test must clear it before installing the hook, or windows from an earlier
// run would be counted.
std::vector<ClosedWindow> closed_windows;
void record_closed_window(WindowHandle w) {
  // The initialisers follow the field order column, row, width, height, screen, so the w_info
  // codes must stay in step with the struct. The screen is captured while the closing window's
  // text is still visible, which the progress test depends on.
  closed_windows.push_back({w_info(w, 17), w_info(w, 18), w_info(w, 2), w_info(w, 3), screen_text()});
}

TEST_F(DomainTest, TheTransformShowsItsProgressWindowUntilItEnds) {
  for (int direction : {kForward, kInverse}) {
    SCOPED_TRACE(testing::Message() << "direction " << direction);
    start("");
    closed_windows.clear();
    w_set_close_hook(record_closed_window);
    Signal s = random_signal(64, 21);
    const int16_t result = run_fft(s, direction);
    Signal refused = random_signal(8, 22);
    // The refused call runs with the hook still installed, so a window opened before the direction
    // check would add a second record.
    const int16_t bad_direction = run_fft(refused, 0);
    w_set_close_hook(nullptr);  // the form library installs its own again

    EXPECT_EQ(result, 0);
    EXPECT_EQ(bad_direction, 3);
    ASSERT_EQ(closed_windows.size(), 1u);  // one window, and none for the refused call
    const ClosedWindow& progress = closed_windows[0];
    EXPECT_EQ(progress.column, 20);
    EXPECT_EQ(progress.row, 12);
    EXPECT_EQ(progress.width, 35);
    EXPECT_EQ(progress.height, 3);
    // The interior's column 1, row 1 is screen column 21, row 13 (0-based).
    const std::string text = "FFT in progress ! Please wait ...";
    // screen_text is one string, so a cell's offset counts a newline for each row above it. With
    // 80 columns, row 13 starts at 13 * 81 = 1053 and the text at 1074.
    const size_t row_start = 13 * (pc::text_columns() + 1);  // rows end with a newline
    EXPECT_EQ(progress.screen.substr(row_start + 21, text.size()), text) << progress.screen;
    EXPECT_EQ(w_current(), kNoWindow);
    EXPECT_EQ(screen_text().find("FFT in progress"), std::string::npos);
  }
}

TEST_F(DomainTest, ConvertingTransformsTheActiveMemoryAndSwapsItsDomain) {
  for (int active : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "memory " << active << " active");
    start("");
    session.active_memory = static_cast<int16_t>(active);
    const Signal input = random_signal(64, 31);
    const Signal other = random_signal(64, 32);
    fill(active, input, 'T', "input");
    fill(1 - active, other, 'T', "other");

    // Domain T selects the forward transform and the second call, finding F, selects the inverse.
    // Only the active memory changes, and its count, description and file name are kept.
    convert_domain();
    EXPECT_EQ(memory(active).descriptor.domain, 'F');
    EXPECT_EQ(memory(active).descriptor.nb_points, 64);
    EXPECT_LE(largest_difference(contents(active, 64), direct_dft(input, true)), 1e-14);
    EXPECT_STREQ(memory(active).descriptor.description, "input");
    EXPECT_STREQ(memory(active).descriptor.file_name, "SIG");
    EXPECT_EQ(contents(1 - active, 64).re, other.re);

    convert_domain();
    EXPECT_EQ(memory(active).descriptor.domain, 'T');
    EXPECT_LE(largest_difference(contents(active, 64), input), 1e-14);
  }
}

TEST_F(DomainTest, ConvertingLeavesShortEmptyAndFailedMemoriesAlone) {
  struct Case {
    int points;
    char domain;
  };
  // 16 points are a count the transform itself accepts, so that case shows convert_domain refusing
  // short memories on its own. The 64-point case with domain '-' shows that a sufficient count
  // does not help when the domain says empty.
  const Case cases[] = {{16, 'T'}, {31, 'F'}, {0, '-'}, {64, '-'}, {1, 'T'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, domain " << c.domain);
    start("");
    Signal s = random_signal(64, 3);
    fill(0, s, c.domain, "kept");
    // The count is overridden after fill, so all 64 stored points remain available for the
    // comparison whatever count the case declares.
    memory(0).descriptor.nb_points = static_cast<int16_t>(c.points);
    const std::string screen_before = screen_text();
    convert_domain();
    EXPECT_EQ(memory(0).descriptor.domain, c.domain);
    EXPECT_EQ(memory(0).descriptor.nb_points, c.points);
    EXPECT_EQ(contents(0, 64).re, s.re);
    EXPECT_EQ(contents(0, 64).im, s.im);
    EXPECT_EQ(screen_text(), screen_before);
  }
}

// 100 points are enough for convert_domain to try the transform, which then returns 1. The memory
// is emptied through its descriptor alone: count 0 and domain '-', with samples and description
// left in place.
TEST_F(DomainTest, ACountThatIsNotAPowerOfTwoIsReportedAsErrorTwentyAndEmptiesTheMemory) {
  start("<dump>A");
  const Signal s = random_signal(100, 8);
  fill(0, s, 'T', "odd count");
  convert_domain();
  EXPECT_EQ(memory(0).descriptor.domain, '-');
  EXPECT_EQ(memory(0).descriptor.nb_points, 0);
  // The length is passed explicitly because the descriptor's count is already 0 here.
  EXPECT_EQ(contents(0, 100).re, s.re);
  EXPECT_EQ(contents(0, 100).im, s.im);
  EXPECT_STREQ(memory(0).descriptor.description, "odd count");
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_NE(dumps[0].find("Code : #20"), std::string::npos) << dumps[0];
  EXPECT_NE(dumps[0].find("Error code #1 occured in fft() !"), std::string::npos) << dumps[0];
  EXPECT_EQ(dumps[0].find("FFT in progress"), std::string::npos) << dumps[0];
}

// Overwriting changes the domain letter without transforming, so the samples must be equal and not
// just close. A second call restores the first letter, and '-' stays '-' both times.
TEST_F(DomainTest, OverwritingSwapsTimeAndFrequencyAndTouchesNothingElse) {
  struct Case {
    char before, after;
  };
  const Case cases[] = {{'T', 'F'}, {'F', 'T'}, {'-', '-'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "domain " << c.before);
    start("");
    session.active_memory = 1;
    const Signal s = random_signal(32, 4);
    fill(1, s, c.before, "label");
    fill(0, s, 'T', "zero");
    overwrite_domain();
    EXPECT_EQ(memory(1).descriptor.domain, c.after);
    EXPECT_EQ(memory(0).descriptor.domain, 'T');
    EXPECT_EQ(memory(1).descriptor.nb_points, 32);
    EXPECT_STREQ(memory(1).descriptor.description, "label");
    EXPECT_EQ(contents(1, 32).re, s.re);
    overwrite_domain();
    EXPECT_EQ(memory(1).descriptor.domain, c.before);
  }
}

}  // namespace

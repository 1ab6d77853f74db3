// Convolution, deconvolution, cross-correlation and autocorrelation through the
// workbench's transform, against direct circular sums and a direct DFT
// computed here, with both memories active, on 8 and 64 points.
#include <cmath>

#include "analysis/arithmetic.h"
#include "analysis/convolution.h"
#include "analysis_fixture.h"

namespace {

using Std = std::complex<double>;

// y[n] = (1/N) sum over m of a[m] * b[n-m], indices modulo N.
Points direct_convolution(const Points& a, const Points& b) {
  const int n = static_cast<int>(a.size());
  Points y(n);
  for (int k = 0; k < n; ++k) {
    // The index is reduced modulo n twice because % keeps the sign of a negative left operand. For
    // n = 8, k = 2 and m = 5, -3 % 8 is -3, adding 8 gives 5, and the last % 8 leaves 5, a valid
    // index. A non-negative difference passes through unchanged.
    for (int m = 0; m < n; ++m) y[k] += a[m] * b[((k - m) % n + n) % n];
    // The divisor belongs to the transform's convention. Each forward spectrum carries 1/N, so the
    // inverse of the product of two of them is the circular sum over N. Dropping it would make the
    // reference N times larger than the workbench's result.
    y[k] /= static_cast<double>(n);
  }
  return y;
}

// y[n] = (1/N) sum over m of a[m+n] * conj(b[m]).
Points direct_correlation(const Points& a, const Points& b) {
  const int n = static_cast<int>(a.size());
  Points y(n);
  for (int k = 0; k < n; ++k) {
    // The lag is applied to a and the conjugate to b, which corresponds to A * conj(B) bin by bin.
    // Swapping the arguments gives a different result, so callers must pass memory 0 first. m + k
    // is not negative, so a single modulo is enough here.
    for (int m = 0; m < n; ++m) y[k] += a[(m + k) % n] * std::conj(b[m]);
    y[k] /= static_cast<double>(n);
  }
  return y;
}

class ConvolutionTest : public AnalysisTest {};

TEST_F(ConvolutionTest, TimeDomainResultsMatchDirectCircularSums) {
  struct Case {
    void (*run)();
    Points (*reference)(const Points&, const Points&);
    const char* description;
  };
  const Case cases[] = {
      {convolution, direct_convolution, "CONVOL [0] WITH [1]"},
      {cross_correlation, direct_correlation, "CROSSCOR [0] BY [1]"},
  };
  for (const auto& c : cases) {
    for (int n : {8, 64}) {
      for (int active = 0; active < 2; ++active) {
        SCOPED_TRACE(testing::Message() << c.description << ", " << n << " points, memory " << active << " active");
        start("");
        // The two signals differ, so a result computed from the wrong memory, or from one memory
        // twice, does not match the reference.
        const Points x0 = test_signal(n, 0.37), x1 = test_signal(n, 1.21);
        fill(0, x0, 'T');
        fill(1, x1, 'T');
        session.active_memory = static_cast<int16_t>(active);
        c.run();
        // The operand order stays [0], [1] whichever memory is active; the active memory only
        // decides where the result goes. That matters for the correlation, which is not
        // commutative.
        expect_points(active, c.reference(x0, x1), 1e-12);
        // The operand in the inactive memory must come back as a time signal with its old values.
        // The tolerance allows rounding, unlike the 0.0 used where a memory must not be touched at
        // all.
        expect_points(1 - active, active == 0 ? x1 : x0, 1e-12);
        EXPECT_STREQ(memory(active).descriptor.description, c.description);
        EXPECT_STREQ(memory(1 - active).descriptor.description, "");
        EXPECT_EQ(memory(active).descriptor.domain, 'T');
        EXPECT_EQ(static_cast<int>(memory(active).descriptor.nb_points), n);
      }
    }
  }
}

// With b[0] = 1 and zeros elsewhere, only the term m = n of the sum survives, so y[n] = x[n] / 32.
// This pins the 1/N factor without using the direct sum.
TEST_F(ConvolutionTest, ConvolutionWithAUnitImpulseGivesTheSignalOverN) {
  start("");
  const int n = 32;
  const Points x = test_signal(n, 0.81);
  Points impulse(n);
  impulse[0] = 1.0;
  fill(0, x, 'T');
  fill(1, impulse, 'T');
  convolution();
  Points want;
  for (const auto& p : x) want.push_back(p / static_cast<double>(n));
  expect_points(0, want, 1e-14);
  expect_points(1, impulse, 1e-14);
}

TEST_F(ConvolutionTest, DeconvolutionUndoesTheConvolution) {
  for (int active = 0; active < 2; ++active) {
    SCOPED_TRACE(testing::Message() << "memory " << active << " active");
    start("");
    const Points a = test_signal(16, 0.53);
    Points b = test_signal(16, 2.9);
    // An impulse at index 0 has a flat spectrum, so this adds 6/16 = 0.375 to the real part of
    // every forward bin. Without it a small bin could magnify rounding in the division beyond the
    // 1e-11 tolerance.
    b[0] += 6.0;  // a dominant mean keeps every bin of b's spectrum away from 0
    // Memory 0 holds the scaled circular sum, whose forward spectrum is exactly A * B in this
    // convention. Dividing by B therefore returns a itself, with no leftover factor of N.
    fill(0, direct_convolution(a, b), 'T');
    fill(1, b, 'T');
    session.active_memory = static_cast<int16_t>(active);
    deconvolution();
    expect_points(active, a, 1e-11);  // [0] / [1] whichever memory is active
    expect_points(1 - active, active == 0 ? b : direct_convolution(a, b), 1e-11);
    EXPECT_STREQ(memory(active).descriptor.description, "DECONV : [0] BY [1]");
  }
}

// Only bin 0 of a constant divisor is non-zero: the other bins keep the active
// memory's own spectrum, and no error is shown.
TEST_F(ConvolutionTest, DeconvolutionLeavesBinsWithAZeroDivisorAlone) {
  for (int active = 0; active < 2; ++active) {
    SCOPED_TRACE(testing::Message() << "memory " << active << " active");
    start("");
    const int n = 8;
    const Points x = test_signal(n, 0.71);
    const Points ones(n, Std(2, 0));
    fill(0, x, 'T');
    fill(1, ones, 'T');
    session.active_memory = static_cast<int16_t>(active);
    deconvolution();
    // The expected spectrum starts as that of the active memory, because skipped bins keep
    // whatever was there. With memory 1 active these are the bins of the constant itself, which
    // are zero apart from bin 0.
    Points spectrum = reference_dft(active == 0 ? x : ones, true);
    // Bin 0 of the constant is its mean, 2, so this quotient is the mean of x halved. It is always
    // [0] over [1], even when memory 1 receives the result.
    spectrum[0] = reference_dft(x, true)[0] / reference_dft(ones, true)[0];
    expect_points(active, reference_dft(spectrum, false), 1e-12);
    expect_points(1 - active, active == 0 ? ones : x, 1e-12);
    EXPECT_STREQ(memory(active).descriptor.description, "DECONV : [0] BY [1]");
    // Floating-point exception flags stay set once raised, so a division by a zero bin shows up
    // here even if its result was thrown away afterwards. The reference's own division does not
    // disturb this, as it divides by 2.
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
  }
}

// Spectra need no transform, so no factor of N enters, the result stays in domain F and the
// inactive memory must be identical to the last bit. The test sets no active memory and expects
// the result in memory 0, so it relies on that being the default after start.
TEST_F(ConvolutionTest, FrequencyDomainMemoriesAreCombinedPointByPoint) {
  struct Case {
    void (*run)();
    Std (*op)(Std, Std);
  };
  const Case cases[] = {
      {convolution, [](Std a, Std b) { return a * b; }},
      {cross_correlation, [](Std a, Std b) { return a * std::conj(b); }},
      {deconvolution, [](Std a, Std b) { return a / b; }},
  };
  for (const auto& c : cases) {
    start("");
    const Points x0 = test_signal(8, 0.4), x1 = test_signal(8, 1.9);
    fill(0, x0, 'F');
    fill(1, x1, 'F');
    c.run();
    Points want;
    for (int i = 0; i < 8; ++i) want.push_back(c.op(x0[i], x1[i]));
    expect_points(0, want, 1e-12);
    expect_points(1, x1, 0.0);
    EXPECT_EQ(memory(0).descriptor.domain, 'F');
  }
}

TEST_F(ConvolutionTest, IncompatibleMemoriesAreReportedAndLeftAlone) {
  for (void (*op)() : {convolution, deconvolution, cross_correlation}) {
    start("<dump>A");
    // Both counts are powers of two that the transform accepts, so the difference in size is the
    // only reason to stop.
    const Points x0 = test_signal(64, 0.4), x1 = test_signal(128, 1.9);
    fill(0, x0, 'T');
    fill(1, x1, 'T');
    op();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(dump_contains(0, "Spectra sizes are not compatible !")) << dumps[0];
    expect_points(0, x0, 0.0);
    expect_points(1, x1, 0.0);
    EXPECT_STREQ(memory(0).descriptor.description, "");
  }
}

// A count the transform refuses (not a power of two) stops the operation.
TEST_F(ConvolutionTest, ARefusedTransformIsReportedAndChangesNothing) {
  for (void (*op)() : {convolution, deconvolution, cross_correlation, autocorrelation}) {
    // Autocorrelation asks about normalisation before it computes, so its script needs an Enter
    // ahead of the dump. Without it the dump would show the question instead of the error.
    const bool dialog = op == autocorrelation;
    start(dialog ? "<Enter><dump>A" : "<dump>A");
    const Points x0 = test_signal(12, 0.4), x1 = test_signal(12, 1.9);
    fill(0, x0, 'T');
    fill(1, x1, 'T');
    // A label set beforehand reveals an operation that writes its own description before it knows
    // that the transform succeeded.
    set_description(memory(0).descriptor, "before");
    op();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(dump_contains(0, "#20")) << dumps[0];
    EXPECT_TRUE(dump_contains(0, "Error occured in FFT.")) << dumps[0];
    EXPECT_TRUE(dump_contains(0, "Processing cancelled !")) << dumps[0];
    expect_points(0, x0, 0.0);
    expect_points(1, x1, 0.0);
    EXPECT_STREQ(memory(0).descriptor.description, "before");
  }
}

// Two empty memories have equal counts, so no size error appears. The description is still
// written, while the domain keeps the '-' of an empty memory.
TEST_F(ConvolutionTest, EmptyMemoriesGetTheDescriptionOnly) {
  start("");
  convolution();
  EXPECT_STREQ(memory(0).descriptor.description, "CONVOL [0] WITH [1]");
  EXPECT_EQ(memory(0).descriptor.domain, '-');
}

TEST_F(ConvolutionTest, AutocorrelationEqualsCrossCorrelationWithItself) {
  for (int active = 0; active < 2; ++active) {
    SCOPED_TRACE(testing::Message() << "memory " << active << " active");
    // Enter accepts the N that the dialog shows, so the result is the plain correlation and not
    // the normalised one.
    start("<Enter>");
    const Points x = test_signal(64, 0.66), other = test_signal(64, 3.3);
    fill(active, x, 'T');
    fill(1 - active, other, 'T');
    session.active_memory = static_cast<int16_t>(active);
    autocorrelation();
    expect_points(active, direct_correlation(x, x), 1e-12);
    expect_points(1 - active, other, 0.0);
    EXPECT_STREQ(memory(active).descriptor.description, "AUTOCORRELATION");
  }
}

TEST_F(ConvolutionTest, NormalisedAutocorrelationIsTheInverseOfTheAmplitudeSpectrum) {
  start("y");
  const Points x = test_signal(16, 1.13);
  fill(0, x, 'T');
  autocorrelation();
  Points amplitude;
  // Normalising replaces the power |X|^2 of each bin by the amplitude |X| before the inverse
  // transform. The imaginary part is zero because the phase is lost in both forms.
  for (const auto& bin : reference_dft(x, true)) amplitude.emplace_back(std::abs(bin), 0.0);
  expect_points(0, reference_dft(amplitude, false), 1e-12);
  EXPECT_EQ(normalisation_answer(), 'Y');
}

// Ones have the spectrum 1 in bin 0 and 0 elsewhere, and 1 squared is 1, so power and amplitude
// agree and all three answers give ones. The zero bins also matter: dividing one by its own
// magnitude would give NaN.
TEST_F(ConvolutionTest, AutocorrelationOfOnesIsOnesWithAndWithoutNormalisation) {
  for (const char* keys : {"<Enter>", "y", "n"}) {
    SCOPED_TRACE(keys);
    start(keys);
    fill(0, Points(32, Std(1, 0)), 'T');
    autocorrelation();
    expect_points(0, Points(32, Std(1, 0)), 1e-13);
  }
}

TEST_F(ConvolutionTest, AutocorrelationOfASpectrumIsItsPowerOrAmplitude) {
  struct Case {
    const char* keys;
    bool normalise;
    char remembered;
  };
  // Only Y normalises; any other letter leaves the power spectrum.
  for (const Case c : {Case{"N", false, 'N'}, Case{"y", true, 'Y'}, Case{"q", false, 'Q'}}) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    const bool normalise = c.normalise;
    const Points x = test_signal(8, 0.9);
    fill(0, x, 'F');
    autocorrelation();
    Points want;
    // std::norm is the squared magnitude, not the magnitude: for 3 - 4i it gives 25 where std::abs
    // gives 5.
    for (const auto& p : x) want.emplace_back(normalise ? std::abs(p) : std::norm(p), 0.0);
    expect_points(0, want, 1e-13);
    EXPECT_EQ(memory(0).descriptor.domain, 'F');
    EXPECT_STREQ(memory(0).descriptor.description, "AUTOCORRELATION");
    EXPECT_EQ(normalisation_answer(), c.remembered);
  }
}

// The dialog shows 'N' at first, then the letter last typed, upper-cased.
TEST_F(ConvolutionTest, NormalisationAnswerIsRememberedAndShown) {
  // The four runs consume the script in turn: N is shown and y typed, Y is shown and accepted with
  // Enter, Y is shown and n typed, N is shown and left with Esc. A letter ends the dialog by
  // itself, without Enter.
  start("<dump>y<dump><Enter><dump>n<dump><Esc>");
  const std::string prompt = "Normalize result ? [ Y,N ]  ";
  // The field sits on row 1 of a window whose interior starts on row 7.
  const auto field_at = [&](size_t dump) {
    const std::string row = dump_rows(dump).at(8);
    const size_t at = row.find(prompt);
    // When the prompt is missing the whole row is returned, so the failed comparison prints what
    // the screen really held.
    return at == std::string::npos ? row : row.substr(at, prompt.size() + 1);
  };
  // No memory is filled, so this also shows that the question is asked when there is nothing to
  // correlate.
  for (int run = 0; run < 4; ++run) autocorrelation();
  ASSERT_EQ(dumps.size(), 4u);
  EXPECT_EQ(field_at(0), prompt + "N");
  expect_window(0, 23, 7, 32, 3);
  EXPECT_EQ(column_of(dump_rows(0).at(8), prompt), 24);
  EXPECT_EQ(field_at(1), prompt + "Y");
  EXPECT_EQ(field_at(2), prompt + "Y");
  EXPECT_EQ(field_at(3), prompt + "N");
  EXPECT_EQ(normalisation_answer(), 'N');
}

}  // namespace

// The point-by-point combinations of two arrays, against std::complex, with
// the result written over either operand, zero divisors skipped, and divisors
// too small or too large to square divided all the same.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <complex>
#include <vector>

#include "analysis/pointwise.h"

namespace {

using Std = std::complex<double>;

struct Operands {
  std::vector<double> re0{1, -2.5, 0, 7, 0.125, -3}, im0{2, 4, -1, 0, 9, -3};
  std::vector<double> re1{3, 0.5, 2, -4, 0, 1}, im1{4, -1, 0, 6, -2, 1};
  Std a(int i) const { return {re0[i], im0[i]}; }
  Std b(int i) const { return {re1[i], im1[i]}; }
  int size() const { return static_cast<int>(re0.size()); }
};

Std reference(PointCombination c, Std a, Std b) {
  switch (c) {
    case PointCombination::kAdd: return a + b;
    case PointCombination::kSub: return a - b;
    case PointCombination::kMul: return a * b;
    case PointCombination::kConjMul: return a * std::conj(b);
    case PointCombination::kDiv: return a / b;
  }
  return {};
}

const PointCombination kAll[] = {PointCombination::kAdd, PointCombination::kSub,
                                 PointCombination::kMul, PointCombination::kConjMul,
                                 PointCombination::kDiv};

// The result lands in a separate array, over the first operand or over the
// second: each point is read before it is written.
TEST(CombinePoints, EveryCombinationIntoEveryTarget) {
  for (const auto c : kAll) {
    for (int target = 0; target < 3; ++target) {
      SCOPED_TRACE(testing::Message() << "combination " << static_cast<int>(c) << " target " << target);
      Operands o;
      const Operands before;
      std::vector<double> out_re(o.size(), 0), out_im(o.size(), 0);
      double* re = target == 0 ? out_re.data() : target == 1 ? o.re0.data() : o.re1.data();
      double* im = target == 0 ? out_im.data() : target == 1 ? o.im0.data() : o.im1.data();
      EXPECT_EQ(combine_points(c, o.size(), o.re0.data(), o.im0.data(), o.re1.data(), o.im1.data(), re, im), 0);
      for (int i = 0; i < o.size(); ++i) {
        const Std want = reference(c, before.a(i), before.b(i));
        EXPECT_NEAR(re[i], want.real(), 1e-12) << i;
        EXPECT_NEAR(im[i], want.imag(), 1e-12) << i;
      }
    }
  }
}

TEST(CombinePoints, DivisionSkipsZeroDivisorsAndCountsThem) {
  std::vector<double> re0{-5, 1, 8, 2}, im0{10, 1, 8, 2};
  std::vector<double> re1{3, 0, 0, 0}, im1{4, 0, 2, 0};
  std::vector<double> out_re{11, 22, 33, 44}, out_im{-11, -22, -33, -44};
  EXPECT_EQ(combine_points(PointCombination::kDiv, 4, re0.data(), im0.data(), re1.data(), im1.data(),
                           out_re.data(), out_im.data()),
            2);
  EXPECT_DOUBLE_EQ(out_re[0], 1.0);   // (-5 + 10j) / (3 + 4j) = 1 + 2j
  EXPECT_DOUBLE_EQ(out_im[0], 2.0);
  EXPECT_DOUBLE_EQ(out_re[1], 22.0);  // kept
  EXPECT_DOUBLE_EQ(out_im[1], -22.0);
  EXPECT_DOUBLE_EQ(out_re[2], 4.0);   // (8 + 8j) / 2j = 4 - 4j
  EXPECT_DOUBLE_EQ(out_im[2], -4.0);
  EXPECT_DOUBLE_EQ(out_re[3], 44.0);  // kept
  EXPECT_DOUBLE_EQ(out_im[3], -44.0);
}

// Divisors whose squared modulus underflows to 0 or overflows are divided as
// operator D divides; every other divisor keeps the formula through |b|^2, to
// the bit.
TEST(CombinePoints, DivisionByTinyAndHugeDivisorsIsRight) {
  struct Case {
    Std a, b, want;
  } cases[] = {
      {{2, 2}, {1e-170, 0}, {2e170, 2e170}},
      {{5, 5}, {1e200, 0}, {5e-200, 5e-200}},
      {{3, -1}, {0, 1e-200}, {-1e200, -3e200}},
      {{1e300, 0}, {1e300, 1e300}, {0.5, -0.5}},
      {{3e-200, 1e-200}, {0, 1e-200}, {1, -3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    double re = -7, im = -7;
    const double re0 = c.a.real(), im0 = c.a.imag(), re1 = c.b.real(), im1 = c.b.imag();
    EXPECT_EQ(combine_points(PointCombination::kDiv, 1, &re0, &im0, &re1, &im1, &re, &im), 0);
    const Complex d = c_div({re0, im0}, {re1, im1});
    EXPECT_EQ(re, d.re);
    EXPECT_EQ(im, d.im);
    EXPECT_NEAR(re, c.want.real(), 1e-15 * std::abs(c.want.real()));
    EXPECT_NEAR(im, c.want.imag(), 1e-15 * std::abs(c.want.imag()));
  }
  // Where |b|^2 is a finite number other than 0 the result is the formula's.
  const double re0[] = {1, -5, 1e-150, 7e150, 0.1}, im0[] = {2, 10, 3e-150, -1, 0.7};
  const double re1[] = {3, 3, 1e-150, 1e150, 0.3}, im1[] = {4, 4, -2e-151, 2e150, -0.9};
  double re[5], im[5];
  EXPECT_EQ(combine_points(PointCombination::kDiv, 5, re0, im0, re1, im1, re, im), 0);
  for (int i = 0; i < 5; ++i) {
    const double d = re1[i] * re1[i] + im1[i] * im1[i];
    EXPECT_EQ(re[i], (re0[i] * re1[i] + im0[i] * im1[i]) / d) << i;
    EXPECT_EQ(im[i], (re1[i] * im0[i] - re0[i] * im1[i]) / d) << i;
  }
}

// The overflow of |b|^2 is the test's own and raises no flag; a quotient that
// itself overflows still does.
TEST(CombinePoints, OnlyAQuotientThatOverflowsRaisesTheOverflowFlag) {
  struct Case {
    Std a, b;
    bool overflows;
  } cases[] = {
      {{5, 5}, {1e200, 0}, false},
      {{1e300, 0}, {1e300, 1e300}, false},
      {{1e300, 1e300}, {1e-170, 0}, true},
      {{1e300, 0}, {1e200, 1e200}, false},
      {{1e300, 1e300}, {1e300, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    const double re0 = c.a.real(), im0 = c.a.imag(), re1 = c.b.real(), im1 = c.b.imag();
    double re = 0, im = 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    combine_points(PointCombination::kDiv, 1, &re0, &im0, &re1, &im1, &re, &im);
    EXPECT_EQ(std::fetestexcept(FE_OVERFLOW) != 0, c.overflows);
    // A flag raised before the division stays raised.
    std::feraiseexcept(FE_OVERFLOW);
    combine_points(PointCombination::kDiv, 1, &re0, &im0, &re1, &im1, &re, &im);
    EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(CombinePoints, OnlyTheCountedPointsAreWritten) {
  std::vector<double> re{1, 2, 3}, im{4, 5, 6};
  combine_points(PointCombination::kAdd, 2, re.data(), im.data(), re.data(), im.data(), re.data(), im.data());
  EXPECT_EQ(re, (std::vector<double>{2, 4, 3}));
  EXPECT_EQ(im, (std::vector<double>{8, 10, 6}));
}

}  // namespace

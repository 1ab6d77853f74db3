// The point-by-point combinations of two arrays, against std::complex, with
// the result written over either operand and zero divisors skipped.
#include <gtest/gtest.h>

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

TEST(CombinePoints, OnlyTheCountedPointsAreWritten) {
  std::vector<double> re{1, 2, 3}, im{4, 5, 6};
  combine_points(PointCombination::kAdd, 2, re.data(), im.data(), re.data(), im.data(), re.data(), im.data());
  EXPECT_EQ(re, (std::vector<double>{2, 4, 3}));
  EXPECT_EQ(im, (std::vector<double>{8, 10, 6}));
}

}  // namespace

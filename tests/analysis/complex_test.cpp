// The complex primitives and the twelve point operators, against values from
// std::complex, from hand computation and from the standard library's hypot
// and atan2.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <complex>

#include "analysis/complex.h"
#include "analysis/pointwise.h"

namespace {

using Std = std::complex<double>;
constexpr double kPi = 3.141592653589793;

// The tolerance is absolute up to a modulus of 1 and relative above it: a wanted 3 + 4j allows
// 5e-12 on each part. Scaling by the modulus keeps a part that nearly cancels from being held to
// its own tiny size.
void expect_close(Complex got, Std want, double tolerance = 1e-12) {
  const double scale = std::max(1.0, std::abs(want));
  EXPECT_NEAR(got.re, want.real(), tolerance * scale);
  EXPECT_NEAR(got.im, want.imag(), tolerance * scale);
}

struct BinaryCase {
  Complex a, b;
};

// Divisors on both sides of |im| > |re|, and operands of both signs.
const BinaryCase kBinaryCases[] = {
    {{1, 2}, {3, 4}},    {{-5, 10}, {3, 4}},   {{0.5, -7}, {-6, 0.25}},
    {{2, 0}, {0, -3}},   {{-1, -1}, {4, 0}},   {{1e-3, 9e3}, {-2e2, 7e2}},
};

TEST(ComplexPrimitives, ArithmeticAgreesWithStdComplex) {
  for (const auto& c : kBinaryCases) {
    const Std a(c.a.re, c.a.im), b(c.b.re, c.b.im);
    SCOPED_TRACE(testing::Message() << a << " with " << b);
    expect_close(c_add(c.a, c.b), a + b);
    expect_close(c_sub(c.a, c.b), a - b);
    expect_close(c_mul(c.a, c.b), a * b);
    expect_close(c_div(c.a, c.b), a / b);
    expect_close(c_conj(c.a), std::conj(a));
    expect_close(c_scale(c.a, -2.5), a * -2.5);
  }
}

// By hand, (1 + 2j)(3 + 4j) = (3 - 8) + (4 + 6)j = -5 + 10j, and dividing that by 3 + 4j leads
// back to 1 + 2j.
TEST(ComplexPrimitives, WorkedExamples) {
  const Complex product = c_mul({1, 2}, {3, 4});
  EXPECT_DOUBLE_EQ(product.re, -5.0);
  EXPECT_DOUBLE_EQ(product.im, 10.0);
  const Complex quotient = c_div({-5, 10}, {3, 4});
  EXPECT_DOUBLE_EQ(quotient.re, 1.0);
  EXPECT_DOUBLE_EQ(quotient.im, 2.0);
}

TEST(ComplexPrimitives, ScaledDivisionSurvivesHugeDivisors) {
  // |b|^2 would overflow: (1e300 + 0j) / (1e300 + 1e300j) = 0.5 - 0.5j.
  expect_close(c_div({1e300, 0}, {1e300, 1e300}), Std(0.5, -0.5));
  // Without the common 1e300 this is j / (1 - j) = j(1 + j) / 2 = -0.5 + 0.5j. The negative
  // imaginary part checks that scaling keeps the divisor's sign.
  expect_close(c_div({0, 1e300}, {1e300, -1e300}), Std(-0.5, 0.5));
}

TEST(ComplexPrimitives, DivisionByZeroRaisesTheFloatingPointFlagsAndGivesNaN) {
  // volatile keeps the compiler from folding the division at compile time, which would leave the
  // run-time flags unset.
  volatile double zero = 0.0;
  std::feclearexcept(FE_ALL_EXCEPT);
  const Complex r = c_div({1, 2}, {zero, zero});
  EXPECT_NE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
  EXPECT_TRUE(std::isnan(r.re));
  EXPECT_TRUE(std::isnan(r.im));
  // The flags are sticky and would otherwise carry over into whatever runs next in this process.
  std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(ComplexPrimitives, ModulusIsFreeOfOverflowAndUnderflow) {
  const Complex cases[] = {{3, 4}, {0, -7}, {-2, 0}, {0, 0}, {1e200, 1e200},
                           {-1e200, 3e199}, {1e-200, 1e-200}, {5, -12}};
  for (const auto& a : cases) {
    SCOPED_TRACE(testing::Message() << a.re << ", " << a.im);
    const double want = std::hypot(a.re, a.im);
    // The tolerance is relative, so 1e-200 is checked as strictly as 1e200, and the origin must
    // give exactly 0.
    EXPECT_NEAR(c_modulus(a), want, 1e-15 * want);
    EXPECT_TRUE(std::isfinite(c_modulus(a)));
  }
  // A literal that does not depend on hypot; 1e186 is a relative error of about 7e-15.
  EXPECT_NEAR(c_modulus({1e200, 1e200}), 1.4142135623730951e200, 1e186);
}

TEST(ComplexPrimitives, SquaredModulus) {
  EXPECT_DOUBLE_EQ(sq_modulus(3, -4), 25.0);
  EXPECT_DOUBLE_EQ(sq_modulus(0, 0), 0.0);
  EXPECT_DOUBLE_EQ(sq_modulus(-1.5, 2), 6.25);
}

TEST(ComplexPrimitives, ArgumentInDegrees) {
  struct Case {
    Complex a;
    double degrees;
  };
  // On the axes the argument follows the quadrant.
  const Case axes[] = {
      {{-1, 0}, 180.0}, {{-2.5, -0.0}, 180.0}, {{0, -1}, -90.0}, {{0, 1}, 90.0},
      {{0, 0}, 0.0},    {{3, 0}, 0.0},         {{0, -1e-300}, -90.0},
  };
  for (const auto& c : axes) {
    SCOPED_TRACE(testing::Message() << c.a.re << ", " << c.a.im);
    // Compared exactly. For -2.5 - 0.0j the wanted value is +180, where atan2 would give -180
    // because of the negative zero.
    EXPECT_EQ(c_argument_degrees(c.a), c.degrees);
  }
  // Off the axes: atan moved into the left half-plane, to the bit.
  const Complex off_axes[] = {{-1, 1}, {-1, -1}, {1, -1}, {2, 2}, {3, 4}, {-3, 4}, {-3, -4}, {1e-5, -7}};
  for (const auto& a : off_axes) {
    SCOPED_TRACE(testing::Message() << a.re << ", " << a.im);
    double want = std::atan(a.im / a.re) * 180.0 / kPi;
    // For -1 + 1j atan gives -45 and the shift makes it 135; for -1 - 1j it gives 45, which
    // becomes -135.
    if (a.re < 0) want += a.im > 0 ? 180.0 : -180.0;
    // Equality to the bit ties the code to this order of operations, multiplying by 180 before
    // dividing by pi; the atan2 check after it allows rounding.
    EXPECT_EQ(c_argument_degrees(a), want);
    EXPECT_NEAR(c_argument_degrees(a), std::atan2(a.im, a.re) * 180.0 / kPi, 1e-12);
  }
  // A real part of 0 with a NaN beside it must not be taken for a point on an axis.
  EXPECT_TRUE(std::isnan(c_argument_degrees({0, std::nan("")})));
}

TEST(ComplexOperators, EachKeyOnOnePoint) {
  const Complex a{3, 4}, b{-1, 2};
  const double argument = std::atan2(4.0, 3.0) * 180.0 / kPi;  // 53.1301...
  struct Case {
    int key;
    Std want;
  };
  const Case cases[] = {
      {'A', Std(2, 6)},   {'S', Std(4, 2)},           {'Y', Std(3, 4) * Std(-1, 2)},
      {'D', Std(3, 4) / Std(-1, 2)},                  {'F', Std(-7.5, -10)},
      {'R', Std(3, 0)},   {'I', Std(4, 0)},           {'C', Std(3, -4)},
      {'O', Std(5, 0)},   {'G', Std(argument, 0)},    {'P', Std(5, argument)},
      {'T', Std(3 * std::cos(4 * kPi / 180), 3 * std::sin(4 * kPi / 180))},
      {'X', Std(3, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    // P stores the modulus in re and the angle in degrees in im, and T reads its operand that way,
    // so 3 + 4j means radius 3 at 4 degrees. X is no operator and returns the first operand
    // unchanged.
    expect_close(apply_complex_operator(c.key, a, b, -2.5), c.want);
    EXPECT_EQ(is_complex_operator(c.key), c.key != 'X');
  }
  EXPECT_NEAR(argument, 53.13, 0.005);
}

TEST(ComplexOperators, PolarAndCartesianUndoEachOther) {
  // Points off the axes and on each of them (a negative real, -j, +j, 0).
  const Complex points[] = {{3, 4}, {-2, 5}, {-1, -1}, {0.5, -8}, {-2, 0},
                            {0, -4}, {0, 3}, {7, 0}, {0, 0}};
  for (const auto& p : points) {
    SCOPED_TRACE(testing::Message() << p.re << ", " << p.im);
    const Complex polar = apply_complex_operator('P', p, {0, 0}, 1.0);
    // The way back is not exact: -2 becomes radius 2 at 180 degrees, and the sine of the rounded
    // pi leaves an imaginary part near 2.4e-16.
    expect_close(apply_complex_operator('T', polar, {0, 0}, 1.0), Std(p.re, p.im), 1e-12);
  }
  expect_close(apply_complex_operator('T', {5, 53.130102354155978}, {0, 0}, 1.0), Std(3, 4), 1e-12);
}

}  // namespace

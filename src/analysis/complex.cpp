// The complex primitives: sums, products, the scaled division, conjugate,
// scaling, the overflow-free modulus and the argument in degrees.
#include "analysis/complex.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

Complex c_add(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }

Complex c_sub(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }

Complex c_mul(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

Complex c_div(Complex a, Complex b) {
  if (std::fabs(b.im) > std::fabs(b.re)) {
    const double q = b.re / b.im;
    const double s = 1.0 / (b.re * q + b.im);
    return {(a.re * q + a.im) * s, (a.im * q - a.re) * s};
  }
  const double q = b.im / b.re;
  const double s = 1.0 / (b.im * q + b.re);
  return {(a.im * q + a.re) * s, (a.im - a.re * q) * s};
}

Complex c_conj(Complex a) { return {a.re, -a.im}; }

Complex c_scale(Complex a, double factor) { return {a.re * factor, a.im * factor}; }

double c_modulus(Complex a) {
  const double r = std::fabs(a.re);
  const double m = std::fabs(a.im);
  if (m == 0.0) return r;
  if (r == 0.0) return m;
  if (m >= r) {
    const double ratio = r / m;
    return m * std::sqrt(1.0 + ratio * ratio);
  }
  const double ratio = m / r;
  return r * std::sqrt(1.0 + ratio * ratio);
}

double sq_modulus(double re, double im) { return re * re + im * im; }

double c_argument_degrees(Complex a) {
  // On the axes the argument follows the quadrant, so that P and T undo each
  // other there too; off the axes, atan moved into the left half-plane.
  if (a.re == 0.0) {
    if (a.im > 0.0) return 90.0;
    if (a.im < 0.0) return -90.0;
    return a.im == 0.0 ? 0.0 : a.im;  // (a NaN stays NaN)
  }
  double degrees = std::atan(a.im / a.re) * 180.0 / kPi;
  if (a.re < 0.0) {
    if (a.im > 0.0) degrees += 180.0;
    else if (a.im < 0.0) degrees -= 180.0;
    else if (a.im == 0.0) degrees = 180.0;
  }
  return degrees;
}

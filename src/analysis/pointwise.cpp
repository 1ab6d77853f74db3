// The point-by-point kernels: the five ways two memories combine and the
// twelve complex operators of one point.
#include "analysis/pointwise.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.141592653589793;
}

int combine_points(PointCombination combination, int count, const double* re0, const double* im0,
                   const double* re1, const double* im1, double* out_re, double* out_im) {
  int skipped = 0;
  for (int i = 0; i < count; ++i) {
    const double a_re = re0[i], a_im = im0[i], b_re = re1[i], b_im = im1[i];
    double r_re = 0.0, r_im = 0.0;
    switch (combination) {
      case PointCombination::kAdd:
        r_re = a_re + b_re;
        r_im = a_im + b_im;
        break;
      case PointCombination::kSub:
        r_re = a_re - b_re;
        r_im = a_im - b_im;
        break;
      case PointCombination::kMul:
        r_re = a_re * b_re - a_im * b_im;
        r_im = b_re * a_im + a_re * b_im;
        break;
      case PointCombination::kConjMul:
        r_re = a_re * b_re + a_im * b_im;
        r_im = b_re * a_im - a_re * b_im;
        break;
      case PointCombination::kDiv: {
        if (b_re == 0.0 && b_im == 0.0) {
          ++skipped;
          continue;
        }
        // An overflow of |b|^2 is only this test's: the flag is put back as
        // it was, so that error 4 follows a quotient that overflows, not this.
        std::fexcept_t overflow_before;
        std::fegetexceptflag(&overflow_before, FE_OVERFLOW);
        const double d = sq_modulus(b_re, b_im);
        if (d != 0.0 && std::isfinite(d)) {
          r_re = (a_re * b_re + a_im * b_im) / d;
          r_im = (b_re * a_im - a_re * b_im) / d;
        } else {
          // |b|^2 underflowed to 0 or overflowed: the scaled division of
          // operator D needs neither.
          std::fesetexceptflag(&overflow_before, FE_OVERFLOW);
          const Complex r = c_div({a_re, a_im}, {b_re, b_im});
          r_re = r.re;
          r_im = r.im;
        }
        break;
      }
    }
    out_re[i] = r_re;
    out_im[i] = r_im;
  }
  return skipped;
}

bool is_complex_operator(int key) {
  return key > 0 && key < 128 && std::strchr("ASYDFRICOGPT", key) != nullptr;
}

Complex apply_complex_operator(int key, Complex a, Complex b, double factor) {
  switch (key) {
    case 'A': return c_add(a, b);
    case 'S': return c_sub(a, b);
    case 'Y': return c_mul(a, b);
    case 'D': return c_div(a, b);
    case 'F': return c_scale(a, factor);
    case 'R': return {a.re, 0.0};
    case 'I': return {a.im, 0.0};
    case 'C': return c_conj(a);
    case 'O': return {c_modulus(a), 0.0};
    case 'G': return {c_argument_degrees(a), 0.0};
    case 'P': return {c_modulus(a), c_argument_degrees(a)};
    case 'T': return {a.re * std::cos(kPi * a.im / 180.0), a.re * std::sin(kPi * a.im / 180.0)};
    default: return a;
  }
}

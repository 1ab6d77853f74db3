// The complex primitives behind the point-wise operators: a pair of doubles
// passed and returned by value, the scaled division, the overflow-free modulus
// and the argument in degrees.
#pragma once

struct Complex {
  double re;
  double im;
};

Complex c_add(Complex a, Complex b);
Complex c_sub(Complex a, Complex b);
Complex c_mul(Complex a, Complex b);
// Divides by scaling with the larger component of the divisor. A divisor of
// 0 + 0j is not tested: the IEEE division raises the invalid flag (0/0) and
// the result is NaN + NaN j, reported later by the floating-point safe point.
Complex c_div(Complex a, Complex b);
Complex c_conj(Complex a);
Complex c_scale(Complex a, double factor);
// |a| without overflow for large components (1e200 + 1e200j gives 1.414e200).
double c_modulus(Complex a);
// re*re + im*im: the denominator of the memory division and the deconvolution.
double sq_modulus(double re, double im);
// The argument of a in degrees, -180..180. On the axes it follows the quadrant:
// +j gives 90, -j -90, a negative real 180, a positive real and 0 + 0j give 0.
// Elsewhere atan(im/re) moved into the left half-plane when re < 0.
double c_argument_degrees(Complex a);

// The point-by-point kernels shared by the memory arithmetic, the complex
// operators and the spectral combinations of convolution and correlation.
// They work on plain arrays; the result may be written over either operand.
#pragma once

#include "analysis/complex.h"

// How two complex points combine.
enum class PointCombination {
  kAdd,       // a + b
  kSub,       // a - b
  kMul,       // a * b (also the spectra of a convolution)
  kConjMul,   // a * conj(b) (the spectra of a cross-correlation)
  kDiv,       // a / b through sq_modulus; a divisor 0 + 0j leaves the point as it was
};

// Combines points 0..count-1 of (re0, im0) with (re1, im1) into (out_re, out_im);
// every point is read before it is written, so out may be either operand. For
// kDiv a point whose divisor is exactly 0 + 0j keeps what out held there; the
// number of such points is returned (0 for the other combinations). Where the
// divisor's squared modulus underflows to 0 or overflows, the point is divided
// as c_div divides (2+2j / 1e-170 is 2e170+2e170j, 5+5j / 1e200 is 5e-200+5e-200j).
int combine_points(PointCombination combination, int count, const double* re0, const double* im0,
                   const double* re1, const double* im1, double* out_re, double* out_im);

// One of the twelve complex operators (A S Y D F R I C O G P T) on the point a,
// with b the point of the other memory and `factor` the scale of F. Any other
// key leaves a as it is.
Complex apply_complex_operator(int key, Complex a, Complex b, double factor);

// True for the twelve keys apply_complex_operator knows.
bool is_complex_operator(int key);

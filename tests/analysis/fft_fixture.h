// What the transform tests and the Fourier submenu test share: a signal as its
// real and imaginary parts, random signals, the direct DFT in long double, the
// largest difference of two signals, and the fixture of the domain operations
// on the headless PC.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/session.h"
#include "support/headless_test.h"

struct Signal {
  std::vector<double> re, im;
};

inline Signal random_signal(int n, unsigned seed, bool real_only = false) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  Signal s{std::vector<double>(n), std::vector<double>(n)};
  for (int i = 0; i < n; ++i) {
    s.re[i] = value(engine);
    s.im[i] = real_only ? 0.0 : value(engine);
  }
  return s;
}

// X[k] = (1/N) sum x[n] e^(-j 2 pi k n / N) forward, sum X[k] e^(+j 2 pi k n / N) inverse.
inline Signal direct_dft(const Signal& x, bool forward) {
  const int n = static_cast<int>(x.re.size());
  const long double pi = 3.141592653589793238462643383279503L;
  Signal out{std::vector<double>(n), std::vector<double>(n)};
  for (int k = 0; k < n; ++k) {
    long double sum_re = 0, sum_im = 0;
    for (int t = 0; t < n; ++t) {
      const long double angle = (forward ? -2 : 2) * pi * ((static_cast<long>(k) * t) % n) / n;
      const long double c = std::cos(angle), s = std::sin(angle);
      sum_re += x.re[t] * c - x.im[t] * s;
      sum_im += x.re[t] * s + x.im[t] * c;
    }
    out.re[k] = static_cast<double>(forward ? sum_re / n : sum_re);
    out.im[k] = static_cast<double>(forward ? sum_im / n : sum_im);
  }
  return out;
}

inline double largest_difference(const Signal& a, const Signal& b) {
  double d = 0;
  for (size_t i = 0; i < a.re.size(); ++i) {
    d = std::max(d, std::fabs(a.re[i] - b.re[i]));
    d = std::max(d, std::fabs(a.im[i] - b.im[i]));
  }
  return d;
}

class DomainTest : public HeadlessTest {
 protected:
  static void fill(int index, const Signal& s, char domain, const char* description) {
    SignalMemory m = memory(index);
    std::copy(s.re.begin(), s.re.end(), m.re);
    std::copy(s.im.begin(), s.im.end(), m.im);
    m.descriptor.nb_points = static_cast<int16_t>(s.re.size());
    m.descriptor.domain = domain;
    set_description(m.descriptor, description);
    std::strcpy(m.descriptor.file_name, "SIG");
  }
  static Signal contents(int index, int n) {
    SignalMemory m = memory(index);
    return {std::vector<double>(m.re, m.re + n), std::vector<double>(m.im, m.im + n)};
  }

};


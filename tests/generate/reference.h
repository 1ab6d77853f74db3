// Reference computations the generator tests compare with, written from the
// formulas alone: the linear congruential source, the normal deviate, the
// four windows, and a settings record with every generator field zero.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/system_parameters.h"

namespace reference {

constexpr double kPi = 3.14159265358979323846;

// state x 214013 + 2531011 modulo 2^32, bits 16..30 of the new state.
struct Lcg {
  uint64_t state = 1;
  int draw() {
    state = (state * 214013 + 2531011) % 4294967296ull;
    return static_cast<int>((state / 65536) % 32768);
  }
  // Abramowitz and Stegun 26.2.23; draws with p = 0 are taken again.
  double deviate() {
    for (;;) {
      const double u = draw() / 32767.0;
      const double p = u <= 0.5 ? u : 1.0 - u;
      if (p == 0.0) continue;
      const double t = std::sqrt(-2.0 * std::log(p));
      const double x = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                               (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
      return u < 0.5 ? -x : (u == 0.5 ? 0.0 : x);
    }
  }
};

inline double window(int type, int i, int n) {
  const double u = (static_cast<double>(i) / n - 0.5) * 2.0;
  switch (type) {
    case 1: return (std::cos(kPi * u) + 1.0) / 2.0;
    case 2: return 0.46 * std::cos(kPi * u) + 0.54;
    case 3: return 1.0 - std::fabs(u);
    case 4: return 0.42 + 0.5 * std::cos(kPi * u) + 0.08 * std::cos(2.0 * kPi * u);
  }
  return 1.0;
}

// A record with no signal, no window, no quantisation, no jitter, the whole
// record gated in and no DC removal.
inline SystemParameters plain_settings(int n) {
  SystemParameters p;
  std::memset(&p, 0, sizeof p);
  p.current_nb_points = static_cast<int16_t>(n);
  p.signal_duration = 1.0;
  p.noise_duration = 1.0;
  p.noise_type = 1;
  return p;
}

}  // namespace reference

// The linear congruential random source and the normal deviate built on it.
#include "generate/random_source.h"

#include <cmath>

namespace {
uint32_t random_state = 1;
}

int random_draw() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int>((random_state >> 16) & 0x7FFFu);
}

void reset_random_source() { random_state = 1; }

double normal_deviate() {
  double u, p;
  // The draws 0 and 32767 give p = 0, whose logarithm has no finite value:
  // such a draw is discarded and the next one taken.
  do {
    u = random_draw() / 32767.0;
    p = (u <= 0.5) ? u : 1.0 - u;
  } while (p <= 0.0);
  const double t = std::sqrt(-2.0 * std::log(p));
  const double x = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                           (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  if (u < 0.5) return -x;
  if (u == 0.5) return 0.0;
  return x;
}

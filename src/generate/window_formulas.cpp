// The four window formulas. Each is 1 at point n/2; at point 0 Hanning, Bartlett
// and Blackman are 0 and Hamming is 0.08.
#include "generate/window_formulas.h"

#include <cmath>

bool is_window_type(int type) { return type >= kHanning && type <= kBlackman; }

double window_value(int type, int i, int n) {
  const double pi = 4.0 * std::atan(1.0);
  const double u = (static_cast<double>(i) / n - 0.5) * 2.0;
  switch (type) {
    case kHanning:
      return (std::cos(pi * u) + 1.0) / 2.0;
    case kHamming:
      return 0.46 * std::cos(pi * u) + 0.54;
    case kBartlett:
      return 1.0 - std::fabs(u);
    case kBlackman:
      return 0.42 + 0.5 * std::cos(pi * u) + 0.08 * std::cos(2.0 * pi * u);
    default:
      return 1.0;
  }
}

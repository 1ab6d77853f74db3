// The moments routine and the statistics screen. The real parts are copied into
// curve 0 as the work array before the moments are taken.
#include "stats/moments.h"

#include <algorithm>
#include <cmath>

#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "plot/curves.h"
#include "ui/console.h"
#include "ui/keyboard.h"

// Takes the mean in a first pass and sums powers of the deviations in a second. For 1, 2, 3, 4 the
// mean is 2.5, adev 1, var 1.667, skew 0 and curt about -2.08.
int moment(const double* data, int n, Moments* out) {
  if (n < 2) {
    report_error(5, "N must be at least 2 in 'moment'");
    return -1;
  }
  double sum = 0.0;
  for (int j = 0; j < n; ++j) sum += data[j];
  Moments m{};
  m.ave = sum / n;
  for (int j = 0; j < n; ++j) {
    double s = data[j] - m.ave;
    m.adev += std::fabs(s);
    double p = s * s;
    m.var += p;
    p = p * s;
    m.skew += p;
    p = p * s;
    m.curt += p;
  }
  m.adev = m.adev / n;
  m.var = m.var / (n - 1);
  m.sdev = std::sqrt(m.var);
  // Leaves before the divisions by the variance below, with the results already stored in *out.
  if (m.var == 0.0) {
    *out = m;
    report_error(6, "No skew/kurtosis available when variance = 0 in 'moment'");
    return 0;
  }
  // sdev * var is the cube of the standard deviation.
  m.skew = m.skew / (n * m.sdev * m.var);
  m.curt = m.curt / (n * m.var * m.var) - 3.0;
  *out = m;
  return 0;
}

// Overwrites curve 0, so a curve held there is lost.
void moments_report() {
  SignalMemory m = memory(session.active_memory == 1 ? 1 : 0);
  // The cap keeps the copy inside the work array; a count below 2 is left for moment to refuse.
  int n = std::min<int>(m.descriptor.nb_points, kMaxPoints);
  clear_screen();
  con_print("Two_parameters statistics.\n");
  con_print("\n\nComputing ! Please wait a few ....");
  double minimum = 1.0e10, maximum = -1.0e10;
  double* work = curves[0];
  for (int i = 0; i < n; ++i) {
    double x = m.re[i];
    work[i] = x;
    // "Not greater" and "not less", so that a NaN takes the place as well.
    if (!(x > minimum)) minimum = x;
    if (!(x < maximum)) maximum = x;
  }
  Moments r;
  // Leaving here keeps the previous class limits.
  if (moment(work, n, &r) != 0) return;
  clear_screen();
  con_print("Moments of the distribution :\n\n");
  con_printf("\nMean               : % 10.3le", r.ave);
  con_printf("\nAverage deviation  : % 10.3le", r.adev);
  con_printf("\nStandard deviation : % 10.3le", r.sdev);
  con_printf("\nVariance           : % 10.3le", r.var);
  con_printf("\nSkewness           : % 10.3le", r.skew);
  con_printf("\nKurtosis           : % 10.3le", r.curt);
  con_printf("\n\nMinimum            : % 10.3le", minimum);
  con_printf("\nMaximum            : % 10.3le", maximum);
  // Offered as the limits the next time class_dialog opens. A constant signal makes them equal,
  // and class_analysis stops without counting if they are left so.
  params.class_lower = minimum;
  params.class_upper = maximum;
  set_cursor(25, 1);
  con_print("Strike any key to continue ....");
  k_getkey();
}

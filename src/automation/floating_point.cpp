// Floating-point errors: arithmetic runs with every exception masked; the
// division-by-zero, invalid and overflow flags are tested at the safe points
// (the keyboard wait, the end of a menu action) and reported as error 4 once.
#include "automation/floating_point.h"

#include <cfenv>

#include "automation/error_box.h"

void check_floating_point() {
  static bool reporting = false;
  if (reporting) return;
  if (!std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW)) return;
  std::feclearexcept(FE_ALL_EXCEPT);
  reporting = true;
  report_error(4, "A div_by_zero or floating point error has occured !");
  reporting = false;
}

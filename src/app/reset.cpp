// The whole program state back to its start value (tests, batch runs).
#include <cfenv>

#include "analysis/convolution.h"
#include "app/workbench.h"
#include "automation/error_box.h"
#include "automation/floating_point.h"
#include "automation/macro.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "files/label.h"
#include "generate/random_source.h"
#include "stats/sigma_memory.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

// Resets the session, user interface and settings first, then the state kept by individual
// operations.
void reset_workbench() {
  reset_memories();
  reset_session();
  w_reset();
  k_reset();
  f_reset();
  params = default_parameters();
  reset_normalisation_answer();
  reset_random_source();
  reset_label_buffer();
  reset_sigma_memory();
  reset_macros();
  reset_error_log_notice();
  // Set after k_reset, so that call cannot undo it.
  k_set_safe_point(check_floating_point);
  // Comes last so that floating-point flags raised during the steps above are cleared too.
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The window generation operation: the window form (type 1 to 4), then the
// window function itself written into the active memory.
#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "generate/generator.h"
#include "generate/generator_support.h"
#include "generate/noise_synthesis.h"
#include "generate/window_formulas.h"
#include "ui/console.h"
#include "ui/form.h"
#include "ui/window.h"

namespace {

// The window form; the type is read back whatever key ended it.
void run_window_form() {
  const WindowHandle w = w_open(26, 7, 26, 8);
  if (w == kNoWindow) return;
  w_umessage(w, " Window generator ");
  w_putsat(w, 1, 3, "Possibles values are :");
  w_putsat(w, 1, 4, "1 Hanning");
  w_putsat(w, 1, 5, "2 Hamming");
  w_putsat(w, 1, 6, "3 Bartlett");
  w_putsat(w, 1, 7, "4 Blackmann");

  const FieldHandle type = append_field(w, 1, 1, "Window type [ 1 - 4 ]  ", "_", 4);
  f_setint(type, params.window_type, kEnable, kDisable, 0);
  f_validate(type, range_check, 0);
  f_return(type, 1);
  set_bounds(0, 1.0, 4.0);

  f_batch(w, kNoField);
  params.window_type = static_cast<int16_t>(f_getint(type));
  w_close(w);
}

}  // namespace

void generate_window() {
  const int active = session.active_memory;
  run_window_form();
  // Only Esc can leave the form with a type outside 1..4, and only one the form
  // opened with (0 after a signal without a window; a refused digit typed before
  // the Esc gives way to it): no window.
  if (!is_window_type(params.window_type)) {
    report_error(27, "No window selected.");
    return;
  }
  con_print("\nComputing ! Please wait ....");
  const int n = generation_count();
  SignalMemory m = memory(active);
  begin_record(m, n, window_description(params.window_type));
  synthesize_window(params.window_type, n, m.re);
}

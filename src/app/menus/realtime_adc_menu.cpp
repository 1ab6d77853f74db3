// The real-time ADC submenu: acquisition and its set-up, the memory toggle,
// domain conversion, the plots and help; any key it does not list beeps.
#include "app/menus/realtime_adc_menu.h"

#include "acquire/acquisition.h"
#include "analysis/fft.h"
#include "automation/error_box.h"
#include "automation/floating_point.h"
#include "automation/help.h"
#include "core/status_screen.h"
#include "core/system_parameters.h"
#include "plot/memory_plots.h"
#include "ui/console.h"
#include "ui/keyboard.h"

// Refuses entry with an error when the settings report no ADC, otherwise loops over acquisition,
// set-up, conversion and plot keys. The presence test is made once, before the loop, so the
// operations below rely on it. The space bar returns to whichever menu called, so from the
// generation submenu it leads back there and not to the main menu.
void realtime_adc_menu() {
  if (params.adc_present == 0) {
    report_error(2, "ADC functions not supported.");
    return;
  }
  static const char* const kTexts[] = {
      "Select Real Time ADC submenu :\n",
      "signal_(A)cquisition   (S)etup_ADC            (M)emory\n",
      "(E)xecute_an_autoplot  (P)erform_a_plot       (C)onvert_to_other_domain\n",
      "setup_for_(G)raphics\n",
  };
  for (;;) {
    show_menu(kTexts, 4);
    switch (to_upper_key(k_getkey())) {
      case ' ':
        return;
      case 'A':
        acquire_waveform();
        break;
      case 'S':
        acquisition_setup();
        break;
      case 'M':
        toggle_active_memory();
        break;
      case 'C':
        convert_domain();
        break;
      case 'H':
        open_help("M9");
        break;
      case 'E':
        plot_memories(0);
        break;
      case 'P':
        plot_memories(1);
        break;
      case 'G':
        setup_graph();
        break;
      default:
        con_print("\a");
        break;
    }
    // Reached after every key except the space bar, whose return skips it; both calling menus make
    // the same check afterwards.
    check_floating_point();
  }
}

// The generation submenu (main-menu key G): signal, noise and window
// generation, domain conversion, the memory toggle and help. The real-time ADC
// submenu and the plots join it later.
#include "app/menus/generator_menu.h"

#include "analysis/fft.h"
#include "app/menus/realtime_adc_menu.h"
#include "automation/floating_point.h"
#include "automation/help.h"
#include "core/status_screen.h"
#include "generate/generator.h"
#include "plot/memory_plots.h"
#include "ui/keyboard.h"

void generator_menu() {
  static const char* const kTexts[] = {
      "Select Generation submenu :\n",
      "(S)ignal   (N)oise   (W)indow    (R)eal_time_ADC...   (P)lot\n",
      "(E)xecute_an_autoplot            (C)onvert_to_other_domain\n",
      "(M)emory\n",
  };
  for (;;) {
    show_menu(kTexts, 4);
    switch (to_upper_key(k_getkey())) {
      case ' ':
        return;
      case 'S':
        generate_signal();
        break;
      case 'N':
        generate_noise();
        break;
      case 'W':
        generate_window();
        break;
      case 'C':
        convert_domain();
        break;
      case 'M':
        toggle_active_memory();
        break;
      case 'H':
        open_help("M4");
        break;
      case 'R':
        realtime_adc_menu();
        break;
      case 'P':
        plot_memories(1);
        break;
      case 'E':
        plot_memories(0);
        break;
      default:
        break;
    }
    check_floating_point();
  }
}

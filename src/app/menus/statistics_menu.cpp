// The statistics submenu loop.
#include "app/menus/statistics_menu.h"

#include "automation/help.h"
#include "core/status_screen.h"
#include "stats/class_analysis.h"
#include "stats/moments.h"
#include "stats/sigma_memory.h"
#include "ui/keyboard.h"

// Dispatches one key at a time to the statistics operations, showing the menu again until the
// space bar is read.
void statistics_menu() {
  // In the text below, the space after \xE4 ends the escape; a hex digit there would be taken into
  // it.
  static const char* const texts[] = {
      "Select Statistics submenu : \n",
      "moments_of_the_(D)istribution  (C)lass_Analysis  (S)um_\xE4  (M)emory",
  };
  for (;;) {
    show_menu(texts, 2);
    switch (to_upper_key(k_getkey())) {
      case 'D': moments_report(); break;
      case 'C': class_analysis(); break;
      case 'S': sigma_menu(); break;
      case 'M': toggle_active_memory(); break;
      case 'H': open_help("M8"); break;
      case ' ': return;
      default: break;
    }
  }
}

// The plot submenu: the setup dialog, a plot with or without the scales
// dialog, the memory toggle and help.
#include "app/menus/plot_menu.h"

#include "automation/help.h"
#include "core/status_screen.h"
#include "plot/memory_plots.h"
#include "ui/keyboard.h"

void plot_menu() {
  static const char* const texts[] = {
      "Select Plot Submenu :\n",
      "(S)etup_for_graphics   (P)lot   (E)xecute_an_autoplot   (M)emory",
  };
  for (;;) {
    show_menu(texts, 2);
    switch (to_upper_key(k_getkey())) {
      case 'S': setup_graph(); break;
      case 'P': plot_memories(1); break;
      case 'E': plot_memories(0); break;
      case 'M': toggle_active_memory(); break;
      case 'H': open_help("M7"); break;
      case ' ': return;
      default: break;
    }
  }
}

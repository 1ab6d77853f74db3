// The Fourier submenu (main-menu key F): convert the active memory to the other
// domain, overwrite its domain code, toggle the active memory, help.
#include "app/menus/fourier_menu.h"

#include "analysis/fft.h"
#include "automation/floating_point.h"
#include "automation/help.h"
#include "core/status_screen.h"
#include "ui/keyboard.h"

void fourier_menu() {
  static const char* const kTexts[] = {
      "Select Fourier submenu :\n",
      "(C)onvert_to_other_domain    (O)verwrite_domain\n",
      "(M)emory\n",
  };
  for (;;) {
    show_menu(kTexts, 3);
    switch (to_upper_key(k_getkey())) {
      case ' ':
        return;
      case 'C':
        convert_domain();
        break;
      case 'O':
        overwrite_domain();
        break;
      case 'M':
        toggle_active_memory();
        break;
      case 'H':
        open_help("M6");
        break;
      default:
        break;
    }
    check_floating_point();
  }
}

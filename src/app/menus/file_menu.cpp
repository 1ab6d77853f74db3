// The signal-file submenu: save, load, the memory copy, the directory.
#include "app/menus/file_menu.h"

#include "automation/help.h"
#include "core/status_screen.h"
#include "files/directory.h"
#include "files/memory_copy.h"
#include "files/save_load.h"
#include "ui/keyboard.h"

// Repeats the menu after each operation until the space bar returns to the caller. An unlisted
// key, Esc included, just shows the menu again.
void file_menu() {
  static const char* const texts[] = {
      "Select Spectrum File submenu : \n",
      "(S)ave   save_as_(A)SCII   (L)oad   (C)opy_to memory   (D)irectory\n\n",
  };
  for (;;) {
    // The 2 is the number of strings in texts and has to change with it.
    show_menu(texts, 2);
    switch (to_upper_key(k_getkey())) {
      case 'S': save_binary(); break;
      case 'A': save_ascii(); break;
      case 'L': load_signal(); break;
      case 'C': copy_memory(); break;
      case 'D': list_signal_files(); break;
      case 'H': open_help("M2"); break;
      case ' ': return;
      default: break;
    }
  }
}

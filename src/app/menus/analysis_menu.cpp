// The analysis submenu: one key per operation; Esc shows the menu again, the
// space bar and any key it does not list leave it.
#include "app/menus/analysis_menu.h"

#include "analysis/arithmetic.h"
#include "analysis/convolution.h"
#include "analysis/listing.h"
#include "automation/help.h"
#include "core/status_screen.h"
#include "plot/memory_plots.h"
#include "ui/keyboard.h"

void analysis_menu() {
  static const char* const kTexts[] = {
      "Select Analysis submenu :\n",
      "(A)dd   (S)ubstract   multipl(Y)   d(I)vide   (F)actor   (C)omplex\n",
      "con(V)olution   (D)econvolution    c(R)oss_correlation   a(U)to_correlation\n",
      "(P)rint_Memory  m(O)dify_Memory   (E)xecute_an_autoplot  (M)emory\n",
  };
  for (;;) {
    show_menu(kTexts, 4);
    switch (to_upper_key(k_getkey())) {
      case 'A': memory_add(); break;
      case 'S': memory_sub(); break;
      case 'Y': memory_mul(); break;
      case 'I': memory_div(); break;
      case 'F': memory_factor(); break;
      case 'C': complex_operator_menu(); break;
      case 'V': convolution(); break;
      case 'D': deconvolution(); break;
      case 'R': cross_correlation(); break;
      case 'U': autocorrelation(); break;
      case 'P': print_memory(); break;
      case 'O': edit_memory(); break;
      case 'E': plot_memories(0); break;
      case 'M': toggle_active_memory(); break;
      case 'H': open_help("M5"); break;
      case key::kEsc: break;
      default: return;  // the space bar and every key not listed
    }
  }
}

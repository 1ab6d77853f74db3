// The signal-file submenu and the copy of one memory into the other.
#include "files/file_menu.h"

#include <algorithm>
#include <cstring>

#include "core/session.h"
#include "core/workbench.h"
#include "files/directory.h"
#include "files/save_load.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

void copy(int from, int to) {
  SignalMemory source = memory(from);
  SignalMemory target = memory(to);
  int n = std::min<int>(source.descriptor.nb_points, kMaxPoints);
  if (n <= 0) return;
  std::copy(source.re, source.re + n, target.re);
  std::copy(source.im, source.im + n, target.im);
  target.descriptor = source.descriptor;
}

}  // namespace

void copy_memory() {
  WindowHandle w = w_open(25, 7, 29, 4);
  if (w == kNoWindow) return;
  w_poscurs(w, 1, 1);
  w_print(w, "Select : Copy from 0 to (1)");
  w_poscurs(w, 1, 2);
  w_print(w, "or     : Copy from 1 to (0)");
  uint16_t key = k_getkey();
  w_close(w);
  if (key == '1') copy(0, 1);
  if (key == '0') copy(1, 0);
}

void file_menu() {
  static const char* const texts[] = {
      "Select Spectrum File submenu : \n",
      "(S)ave   save_as_(A)SCII   (L)oad   (C)opy_to memory   (D)irectory\n\n",
  };
  for (;;) {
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

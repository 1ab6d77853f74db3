// The copy of one memory into the other: points, imaginary parts and the
// descriptor, chosen by one key in a small window.
#include "files/memory_copy.h"

#include <algorithm>
#include <cstdint>

#include "core/session.h"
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

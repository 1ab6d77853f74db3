// The sigma memory and its submenu. Sigma is the code page 437 character 0xE4.
#include "stats/sigma_memory.h"

#include <algorithm>
#include <iterator>

#include "core/session.h"
#include "core/status_screen.h"
#include "ui/console.h"
#include "ui/keyboard.h"

SigmaMemory sigma_memory;

namespace {
SignalMemory active() { return memory(session.active_memory == 1 ? 1 : 0); }
}  // namespace

void reset_sigma_memory() { sigma_memory = SigmaMemory{}; }

// Adds the active memory point by point. The count and domain are replaced rather than combined,
// so a recall takes those of the last memory summed.
void sigma_sum() {
  SignalMemory m = active();
  int n = std::clamp<int>(m.descriptor.nb_points, 0, kMaxPoints);
  sigma_memory.count = static_cast<int16_t>(n);
  sigma_memory.domain = m.descriptor.domain;
  for (int i = 0; i < n; ++i) {
    sigma_memory.sum_re[i] += m.re[i];
    sigma_memory.sum_im[i] += m.im[i];
  }
  // Counts the memories summed and serves as the divisor in sigma_recall.
  sigma_memory.total += 1.0;
}

// Overwrites the active memory with the average: two memories holding 3 and 5 at a point give 8 /
// 2 = 4. With nothing summed it returns false before dividing and leaves the memory untouched.
bool sigma_recall() {
  if (sigma_memory.total == 0.0) return false;
  SignalMemory m = active();
  for (int i = 0; i < kMaxPoints; ++i) {
    m.re[i] = sigma_memory.sum_re[i] / sigma_memory.total;
    m.im[i] = sigma_memory.sum_im[i] / sigma_memory.total;
  }
  m.descriptor.nb_points = sigma_memory.count;
  m.descriptor.domain = sigma_memory.domain;
  set_description(m.descriptor, "Recalled Sigma");
  m.descriptor.file_name[0] = '\0';
  return true;
}

// Leaves count and domain alone: recall refuses while total is 0, and the next sum sets both.
void sigma_clear() {
  std::fill(std::begin(sigma_memory.sum_re), std::end(sigma_memory.sum_re), 0.0);
  std::fill(std::begin(sigma_memory.sum_im), std::end(sigma_memory.sum_im), 0.0);
  sigma_memory.total = 0.0;
}

void sigma_menu() {
  for (;;) {
    draw_status_screen();
    set_cursor(16, 1);
    con_printf("Total : %2.0f", sigma_memory.total);
    if (sigma_memory.total != 0.0) {
      set_cursor(16, 20);
      // The space after \xE4 ends the escape; a hexadecimal digit there would be read as part of
      // it.
      con_print("The \xE4 memory is not empty !");
    }
    set_cursor(19, 1);
    con_print("Select the \xE4 operator :\n");
    con_print("\n(S)um  (R)ecall  (C)lear  (M)emory");
    switch (to_upper_key(k_getkey())) {
      case 'S': sigma_sum(); break;
      case 'R':
        if (!sigma_recall()) con_print("\a");  // nothing summed: nothing to recall
        break;
      case 'C': sigma_clear(); break;
      case 'M': toggle_active_memory(); break;
      case ' ': return;
      default: con_print("\a"); break;
    }
  }
}

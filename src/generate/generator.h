// The three generators of the generation submenu, which the command mode calls
// too: each reads its parameters through its dialogs and overwrites the active
// memory with current_nb_points points.
#pragma once

void generate_signal();  // general parameters form, the signal's form, the computation
void generate_noise();   // noise form, uniform or Gaussian noise in a gate
void generate_window();  // window form, the window itself (error 27 without one)

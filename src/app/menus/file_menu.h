// The signal-file submenu (main-menu key I).
#pragma once

// Submenu loop: (S)ave, save as (A)SCII, (L)oad, (C)opy, (D)irectory, (H)elp;
// the space bar leaves it.
void file_menu();

// The signal-file submenu (main-menu key I) and the memory copy.
#pragma once

// Submenu loop: (S)ave, save as (A)SCII, (L)oad, (C)opy, (D)irectory, (H)elp;
// the space bar leaves it.
void file_menu();

// The copy window: key '1' copies memory 0 into memory 1, key '0' memory 1 into
// memory 0, any other key nothing; an empty source copies nothing (command "MSM").
void copy_memory();

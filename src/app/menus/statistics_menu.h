// The statistics submenu (main-menu key T): moments, class analysis, sigma memory.
#pragma once

// Submenu loop: moments of the (D)istribution, (C)lass analysis, (S)um, (M)emory,
// (H)elp; the space bar leaves it.
void statistics_menu();

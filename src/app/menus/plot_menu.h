// The plot submenu (main-menu key P).
#pragma once

// Submenu loop: (S)etup, (P)lot, (E)xecute_an_autoplot, (M)emory, (H)elp; the
// space bar leaves it.
void plot_menu();

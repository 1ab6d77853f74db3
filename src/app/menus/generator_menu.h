// The generation submenu (main-menu key G).
#pragma once

// Submenu loop: (S)ignal, (N)oise, (W)indow, (C)onvert, (M)emory, (H)elp, the
// real-time ADC submenu and the plots; the space bar leaves it.
void generator_menu();

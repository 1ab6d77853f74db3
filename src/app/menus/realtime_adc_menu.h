// The real-time ADC submenu (main-menu key R, generation submenu R).
#pragma once

// Submenu loop: signal (A)cquisition, (S)etup, (M)emory, (C)onvert, the plots
// and their setup, (H)elp; error 2 without the interface; the space bar leaves it.
void realtime_adc_menu();

// The Fourier submenu (main-menu key F).
#pragma once

// Submenu loop: (C)onvert to the other domain, (O)verwrite the domain,
// (M)emory, (H)elp; the space bar leaves it.
void fourier_menu();

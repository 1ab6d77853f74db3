// The analysis submenu (main-menu key A): arithmetic, complex operators,
// convolution and correlation, listing and editing of the active memory.
#pragma once

void analysis_menu();

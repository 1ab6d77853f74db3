// The colour set-up: a demonstration graph (three curves over the axes) whose
// extension routine is an editor of the 16 palette entries of the plots.
#pragma once

#include <cstdint>

// Runs the demonstration graph with the palette editor (the options form's
// "Edit Graphical Parameters" answered Y). Starts from the colour set.
void colour_setup();
// Drawing routine of the demonstration: sin, cos and sin(x)/x over 0..1.
void colour_demo();
// Extension routine of the demonstration: the palette editor, until Q.
void colour_editor();

// One palette component step: `component` 0 red, 1 green, 2 blue of an entry
// 0x00BBGGRR, changed by `step` and kept to 6 bits (63 + 1 gives 0, 0 - 1 gives 63).
uint32_t step_component(uint32_t value, int component, int step);

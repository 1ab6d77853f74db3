// The label of the active memory: the label buffer shared with the save and load
// dialogs, and the " Set Label " dialog (main-menu key L, command "SLB").
#pragma once

// 19 characters and a terminator; empty at start-up. The save dialog fills it
// with the memory's description and then with the description entered, the load
// dialog empties it, the label dialog starts from it and leaves its result in it.
extern char label_buffer[20];

// Edits the label buffer in a one-field form and copies it into the active
// memory's description, whatever key ended the form.
void label_memory();
// Empties the label buffer (start-up, tests).
void reset_label_buffer();

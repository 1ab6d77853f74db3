// Saving a memory to a signal file and loading one back: the save dialog (memory,
// name with the overwrite question, description), the load dialog, the counter
// dialog of names beginning with '#', and the operations behind them.
#pragma once

// Save dialog, then the chosen memory in the binary form (submenu key S, "SSB").
void save_binary();
// Save dialog, then the chosen memory in the ASCII form (submenu key A, "SSA").
void save_ascii();
// Load dialog, then a file of either form into the chosen memory (key L, "LSM").
// The exact name is tried first, then the same name without regard to case.
void load_signal();

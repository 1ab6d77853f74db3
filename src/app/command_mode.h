// Command mode: a one-line prompt that takes a three-letter command and runs
// its operation directly.
#pragma once

// The command table: 41 slots of a three-letter command and a blank.
extern const char kCommandTable[];

// One command step: prompt, read, execute.
void command_step();

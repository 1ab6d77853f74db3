// The workbench as a whole: its main program, and the reset of every piece of
// program state that tests and batch runs start from.
#pragma once

// The workbench's main program: switches, start-up, main loop, shutdown.
int run_workbench(int argc, char** argv);

// Returns every piece of program state to its start value, as a fresh program
// has it: memories, session, settings (the defaults), the window and form
// libraries, the keys, the random source and each operation's remembered
// answers. Lets a test start afresh without a new process.
void reset_workbench();

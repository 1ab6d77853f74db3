// Entry points of the session core that every submenu uses: the status screen,
// the memory toggle, help on a topic, and the floating-point safe point.
#pragma once

constexpr double kProgramVersion = 3.22;

// Clears the screen and draws the heading, point count, printer and memory table.
void draw_status_screen();
// Draws the status screen, puts the cursor at row 19, column 1 and prints the
// menu texts in order (the shape every submenu shares).
void show_menu(const char* const* texts, int count);
// Toggles the active memory (0 to 1, 1 to 0).
void toggle_active_memory();
// Opens the help viewer on a topic ("M1", "ERR026", ...); nothing until the
// help viewer exists.
void open_help(const char* topic);
// Tests the division-by-zero, invalid and overflow flags; when one is raised,
// clears them and reports error 4 once.
void check_floating_point();

// The workbench's main program: switches, start-up, main loop, shutdown.
int run_workbench(int argc, char** argv);

// Returns every piece of program state to its start value, as a fresh program
// has it: memories, session, settings (the defaults), the window and form
// libraries, the keys, the random source and each operation's remembered
// answers. Lets a test start afresh without a new process.
void reset_workbench();

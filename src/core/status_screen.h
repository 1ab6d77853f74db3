// The status screen that heads the main menu and every submenu, the menu shape
// they share, and the memory toggle.
#pragma once

constexpr double kProgramVersion = 3.22;

// Clears the screen and draws the heading, point count, printer and memory table.
void draw_status_screen();
// Draws the status screen, puts the cursor at row 19, column 1 and prints the
// menu texts in order (the shape every submenu shares).
void show_menu(const char* const* texts, int count);
// Toggles the active memory (0 to 1, 1 to 0).
void toggle_active_memory();

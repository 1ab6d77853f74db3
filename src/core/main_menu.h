// The main loop: status screen and main menu, then the exit question.
#pragma once

// One pass of the menu: status screen, menu text, one key and its operation.
void main_menu_step();
// The exit question, asked when the last key was Q; true when answered Y.
bool exit_confirmed();
// Runs passes until the exit is confirmed.
void main_loop();

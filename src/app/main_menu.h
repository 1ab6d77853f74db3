// The main loop: status screen and main menu, then the exit question.
#pragma once

// The menu's part of a pass: the menu text, one key and its operation.
void main_menu_step();
// One pass of the loop: the status screen, then the menu or a command step, then
// the exit question when it is due; true when the exit was confirmed.
bool main_loop_pass();
// The exit question, asked when the last key was Q; true when answered Y.
bool exit_confirmed();
// Runs passes until the exit is confirmed.
void main_loop();

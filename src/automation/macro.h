// Keyboard macros: the recorder that captures the keys the user types into
// "learn.mac", and the player that feeds a macro file's keys to the keyboard
// module whenever the program waits for a key and none has been typed.
#pragma once

#include <cstddef>
#include <cstdint>

// Control records of a macro file (high byte 0xFF, low byte 1 to 4).
constexpr uint16_t kMacroLoopStart = 0xFF01;  // n, c: loop n runs c times
constexpr uint16_t kMacroLoopEnd = 0xFF02;    // n
constexpr uint16_t kMacroPause = 0xFF03;      // t: wait (t AND 0x7FFF) ticks
constexpr uint16_t kMacroWaitKey = 0xFF04;    // wait for a typed key, drop it
constexpr int kMacroLoops = 10;               // loop numbers 0 to 9
constexpr int kRecorderCapacity = 200;        // keys the recorder keeps

// ---- Player -------------------------------------------------------------

// Starts the player: 0 asks for the name and run delay in the dialog
// " Execute a macro ", a negative number runs "zqauto", 1 to 40 the macro of
// a function key. A playing macro is stopped first; a file that cannot be
// opened does nothing.
void execute_macro(int number);
// Main-menu (E)xe_macro and the command "XUM".
void macro_dialog();
// The -x start-up macro "zqauto".
void run_startup_macro();
// The hot-key handler of the 40 function keys: runs FN01..FN10, SHFTFN01..,
// CTRLFN01.. or ALTFN01.. for F1..F10 alone or with Shift, Ctrl or Alt;
// swallowed while a macro plays.
void function_key_macro(uint16_t key);
// Stops a playing macro (Ctrl+End, end of file, the error box, another
// macro); nothing when none plays.
void stop_macro();
bool macro_playing();
// The name of the last macro started, proposed by the dialog.
const char* macro_name();

// The macro number (1 to 40) of a function-key code, and its file name.
int function_key_macro_number(uint16_t key);
void function_key_macro_name(int number, char* out, size_t out_size);

// ---- Recorder -----------------------------------------------------------

// Puts the recorder on the raw-key tap of the PC (start-up) and takes it
// off again (orderly exit).
void install_macro_clock_hook();
void remove_macro_clock_hook();
// Command "SLM": starts learning, or stops and writes macro_path + "learn.mac"
// without the last three keys (the ones that typed the stop command).
void toggle_macro_recorder();
bool macro_learning();

// Returns recorder and player to their start state without touching the
// keyboard module (tests; after k_reset).
void reset_macros();

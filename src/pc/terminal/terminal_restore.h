// Gives the terminal back when the program is ended by a signal or a crash:
// handlers for the terminating signals that restore the saved terminal modes and
// write the prepared reset sequence (leave the alternate screen, show the cursor,
// normal colours), then let the signal take its default course. They run on a
// stack of their own, so a stack overflow is caught as well. And the stop of
// Ctrl-Z (SIGTSTP): the terminal given back, the program stopped, and on the
// shell's fg the terminal taken again, to be redrawn by the program.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>

namespace pc::terminal {

// Arms the handlers: on a signal, `modes` are set back on `fd` and the first
// `length` bytes of `reset` are written to it. Ignored signals stay ignored;
// a handler someone else set runs after the restore for a crash, and keeps other
// signals to itself.
void arm_terminal_restore(int fd, const termios& modes, const char* reset, size_t length);

// Replaces the reset sequence (after a resize moved the bottom line).
void update_terminal_restore(const char* reset, size_t length);

// Puts the signals' handling back as it was; the handlers do nothing from here.
void disarm_terminal_restore();

// Arms the stop (before ncurses starts, which would take SIGTSTP for itself):
// on SIGTSTP the program stops as by default, and from update_terminal_suspend
// on, the terminal is given back first and taken again after. False when the
// program may not stop (SIGTSTP ignored: no job control) and nothing is armed.
bool arm_terminal_suspend(int fd, const termios& shell_modes);

// What a stop does now: with `program_modes`, the shell's modes are set and
// `release` written, then after the stop `program_modes` set and `take`
// written; with none (a child has the terminal), only the stop.
void update_terminal_suspend(const termios* program_modes, const char* release, size_t release_length,
                             const char* take, size_t take_length);

// Whether the program was stopped and continued with the terminal taken back
// since the last call: the whole screen is to be drawn again.
bool terminal_resumed();

void disarm_terminal_suspend();

// Keeps a stop away while it lives, so that the terminal is never given back in
// the middle of an escape sequence.
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t old_;
};

}  // namespace pc::terminal

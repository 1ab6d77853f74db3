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

// Arms the stop: on SIGTSTP, `shell_modes` are set on `fd` and `release` is
// written, the program stops; when it is continued `program_modes` are set
// again and `take` is written, and terminal_resumed() says so once. False when
// the program may not stop (SIGTSTP ignored: no job control) and nothing is armed.
bool arm_terminal_suspend(int fd, const termios& shell_modes, const termios& program_modes);

// What a stop writes now: while a child has the terminal, or a command's output
// is shown, nothing (only the modes change, or not even they: `modes` false).
void update_terminal_suspend(bool modes, const char* release, size_t release_length, const char* take,
                             size_t take_length);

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

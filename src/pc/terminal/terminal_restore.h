// Gives the terminal back when the program is ended by a signal or a crash:
// handlers for the terminating signals that restore the saved terminal modes and
// write the prepared reset sequence (leave the alternate screen, show the cursor,
// normal colours), then let the signal take its default course. They run on a
// stack of their own, so a stack overflow is caught as well.
#pragma once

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

}  // namespace pc::terminal

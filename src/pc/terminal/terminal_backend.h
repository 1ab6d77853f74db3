// The terminal backend on ncurses, made on given streams: the virtual PC makes it
// on standard input and output with $TERM (make_terminal_backend); benchmarks and
// the terminal probe make it on a pseudo-terminal of their own.
#pragma once

#include <cstdio>

#include "pc/backend.h"

namespace pc::terminal {

struct TerminalOptions {
  FILE* in = stdin;
  FILE* out = stdout;
  const char* type = nullptr;      // terminfo name; null takes $TERM
  bool restore_on_signals = true;  // arm the handlers that give the terminal back
};

// The terminal is taken over only when the first screen is shown or the first
// key is asked for, so text written before that still reaches the shell's screen.
Backend* make_terminal_backend_on(const TerminalOptions& options);

}  // namespace pc::terminal

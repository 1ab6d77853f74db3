// The terminal's description read once before ncurses takes the terminal; kept
// apart from the backend because term.h defines the capability names as macros.
#include "pc/terminal/terminal_fitness.h"

#include <curses.h>
#include <term.h>

#include <cstdio>
#include <cstdlib>

namespace pc::terminal {

TerminalFitness terminal_fitness(const char* type, int fd) {
  int status = 0;
  // A hardcopy terminal (status 1) is known but has no cursor to move.
  if (setupterm(type, fd, &status) != OK)
    return status == 1 ? TerminalFitness::kNoCursorAddressing : TerminalFitness::kUnknown;
  const char* move = tigetstr("cup");
  const bool addressable = move && move != reinterpret_cast<const char*>(-1) && *move;
  del_curterm(cur_term);
  return addressable ? TerminalFitness::kUsable : TerminalFitness::kNoCursorAddressing;
}

void refuse_terminal(const char* type, TerminalFitness fitness) {
  if (!type) type = "";
  if (fitness == TerminalFitness::kNoCursorAddressing)
    std::fprintf(stderr,
                 "The terminal type \"%s\" cannot address the cursor, which the workbench "
                 "needs; set TERM to one that can, or run with CORVANE_DISPLAY=headless.\n",
                 type);
  else
    std::fprintf(stderr,
                 "The terminal type \"%s\" is not known here; set TERM, or run with "
                 "CORVANE_DISPLAY=headless.\n",
                 type);
  std::exit(1);
}

}  // namespace pc::terminal

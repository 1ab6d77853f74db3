// Whether the terminal named by a type can show the workbench at all: its
// description must be known, and it must move the cursor to any cell. A
// terminal that cannot is refused with a message naming its type.
#pragma once

namespace pc::terminal {

enum class TerminalFitness { kUsable, kUnknown, kNoCursorAddressing };

// Reads the description of `type` (null: $TERM) for the terminal on `fd`.
TerminalFitness terminal_fitness(const char* type, int fd);

// Says on standard error why the terminal cannot be used and ends the program
// with status 1.
[[noreturn]] void refuse_terminal(const char* type, TerminalFitness fitness);

}  // namespace pc::terminal

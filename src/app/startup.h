// The command line of the workbench: one switch word of the letters m, x and l
// (its first character is skipped), and for -x an optional run delay.
#pragma once

// Sets the no-mouse switch, the quiet start, the macro start and the macro run
// delay in the session; false when the word holds any other letter.
bool parse_switches(int argc, char** argv);

// Answers --help or --version, the exact first word, on standard output; true
// when it did (the program then ends with status 0), false for any other word.
bool answer_help_or_version(int argc, char** argv);

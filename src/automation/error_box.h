// The error box: a numbered message of one to three lines at the bottom of the
// screen, a beep, a line in "zqerror.log", and (A)cknowledge or (H)elp.
#pragma once

#include "automation/help.h"

constexpr const char* kErrorLogName = "zqerror.log";

// The line the first box whose log record is lost adds, once per run.
constexpr const char* kLogLostLine = "zqerror.log cannot be written: this error is not recorded !";

// Shows error `number` with its lines and returns once the user acknowledged it.
// Never ends the program; a playing macro is stopped first. The report is
// appended to "zqerror.log"; when that fails, the first such box of the run
// says so in a line of its own.
void report_error(int number, const char* line1, const char* line2 = nullptr,
                  const char* line3 = nullptr);

// Error 26 for a file that could not be saved: "I/O Error with file '%s' !"
// with its path (its end kept when too long for the box, cut off with '~'),
// then the system's reason for `error` (an errno value).
void report_file_not_saved(const char* path, int error);

// Hooks filled in by the macro player and the help viewer when they exist.
struct ErrorBoxHooks {
  void (*stop_macro)() = nullptr;                // stops a playing macro
  // The help viewer on "ERR%03d"; its failure lines go through `notice`.
  void (*open_help)(const char* topic, HelpFailureNotice notice, void* context) = nullptr;
};
extern ErrorBoxHooks error_box_hooks;

// A fresh run: the next lost record is told again (tests, batch runs).
void reset_error_log_notice();

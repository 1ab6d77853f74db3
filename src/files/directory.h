// The file listings: the listing routine (five names a line, "None" when nothing
// matches, page by page when the window cannot hold them all) and the
// " Available signal files " window of the data directory.
#pragma once

#include <string>

#include "ui/window.h"

// Prints into `w` the names of the ordinary files matching the pattern path
// (directory prefix + DOS pattern, letters matched without regard to case),
// sorted by name, each padded to 12 characters and followed by two blanks; a
// row ends after an entry that leaves the cursor beyond column 64. A longer
// name that does not fit in the rest of its row begins the next one, and one
// wider than the window goes on over the rows it needs, so every name is shown
// whole. When the names fill more rows than the window has, they are shown a
// page at a time: " Strike any key to continue , or / to abort .... " in the
// lower border waits for a key before the next page; '/' ends the listing. The
// lower border is the caller's again afterwards.
void list_files(WindowHandle w, const std::string& pattern_path);

// The signal files of the data directory (submenu key D, command "DIR").
void list_signal_files();

// The file listings: the listing routine (five names a line, "None" when nothing
// matches) and the " Available signal files " window of the data directory.
#pragma once

#include <string>

#include "ui/window.h"

// Prints into `w` the names of the ordinary files matching the pattern path
// (directory prefix + DOS pattern, letters matched without regard to case),
// sorted by name, each padded to 12 characters and followed by two blanks, with
// a line feed after every entry that leaves the cursor beyond column 64.
void list_files(WindowHandle w, const std::string& pattern_path);

// The signal files of the data directory (submenu key D, command "DIR").
void list_signal_files();

// Where an installed program finds the files installed with it: the data
// directory that lies beside its executable (../share/corvane from bin/, as the
// build's install directories say), found from /proc/self/exe, so that a tree
// installed under any prefix or DESTDIR finds its own.
#pragma once

#include <string>

namespace pc {

// The installed data directory, made absolute and ending in '/', or an empty
// string when the running program has none beside it (a build tree).
std::string installed_data_dir();

// The installed directory of the user tasks that come with the workbench
// (../lib/corvane from bin/), the same way; empty when there is none.
std::string installed_task_dir();

}  // namespace pc

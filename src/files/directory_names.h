// The names of a directory for the case-blind look-up of signal files. Each
// directory is read once and then kept current from the kernel's notices of its
// changes (inotify), so a look-up costs the same among ten files as among ten
// thousand; where no notices can be had, the directory is read at each look-up.
#pragma once

#include <string>
#include <vector>

// The entries of `directory` (as opendir takes it) whose names equal `name` when
// the letters A to Z are taken as a to z, in name order. Entries of every type;
// none when the directory cannot be read.
std::vector<std::string> names_without_case(const std::string& directory, const std::string& name);

// How many times the look-up has read a directory since the program started
// (tests and benchmarks check that a filling directory is not read again and again).
long directory_reads();

// Signal-file names: the path built from the data path prefix, the '*' expansion
// with the file-name counter, the case-blind lookup that finds files copied from
// the old program under upper-case names, and the sorted pattern search behind
// the directory listings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kSignalExtension = ".ffd";
constexpr int kMaxBaseName = 8;

// params.data_path + base name + ".ffd".
std::string signal_file_path(const std::string& base_name);

// The name as typed, cut at its first '*'; when there was a '*', the counter is
// appended as three digits and advanced (999 wraps to 0). The part before the
// '*' is cut so that it and the three digits fit in eight characters.
std::string expand_file_name(const std::string& typed, int16_t* counter);

// `path` when that file opens; otherwise the first regular file of the same
// directory whose name equals the last component of `path` without regard to
// case (in name order); an empty string when there is none.
std::string find_file_case_blind(const std::string& path);

// True when `name` matches the DOS pattern ('*' any run, '?' any one character),
// letters compared without regard to case.
bool matches_pattern(const char* pattern, const char* name);

// The ordinary files matching a pattern path ("data/*.ffd", "cx*.exe"): the
// directory is everything up to the last '/', the pattern what follows. Hidden
// (dot) files, directories and other special entries are left out. Names only,
// sorted by name without regard to case.
std::vector<std::string> find_matching_files(const std::string& pattern_path);

// File names of the signal files: path building, '*' expansion, the case-blind
// lookup and the pattern search of the data directory.
#include "files/file_names.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system_parameters.h"
#include "files/directory_names.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Splits a path into its directory (as given to opendir) and the prefix that
// rebuilds a path from a name found there.
void split_path(const std::string& path, std::string* directory, std::string* prefix,
                std::string* last) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *directory = ".";
    prefix->clear();
    *last = path;
  } else {
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *prefix = path.substr(0, slash + 1);
    *last = path.substr(slash + 1);
  }
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool name_before(const std::string& a, const std::string& b) {
  int order = strcasecmp(a.c_str(), b.c_str());
  return order != 0 ? order < 0 : a < b;
}

// Names of the regular files of `directory` that `accept` takes, in name order.
template <typename Accept>
std::vector<std::string> scan_directory(const std::string& directory, const std::string& prefix,
                                        Accept accept) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (accept(name) && is_regular_file(prefix + name)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), name_before);
  return names;
}

}  // namespace

std::string signal_file_path(const std::string& base_name) {
  std::string prefix(params.data_path, strnlen(params.data_path, sizeof params.data_path));
  return prefix + base_name + kSignalExtension;
}

std::string expand_file_name(const std::string& typed, int16_t* counter) {
  size_t star = typed.find('*');
  if (star == std::string::npos) return typed.substr(0, kMaxBaseName);
  int value = *counter;
  if (value < 0 || value > 999) value = 0;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", value);
  *counter = static_cast<int16_t>((value + 1) % 1000);
  return typed.substr(0, std::min<size_t>(star, kMaxBaseName - 3)) + digits;
}

std::string find_file_case_blind(const std::string& path) {
  if (is_regular_file(path)) return path;
  std::string directory, prefix, last;
  split_path(path, &directory, &prefix, &last);
  if (last.empty()) return {};
  // The kept listing answers without reading a directory that only we change.
  for (const std::string& name : names_without_case(directory, last))
    if (is_regular_file(prefix + name)) return prefix + name;
  return {};
}

bool matches_pattern(const char* pattern, const char* name) {
  // Iterative wildcard match with one backtrack point for the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

std::vector<std::string> find_matching_files(const std::string& pattern_path) {
  std::string directory, prefix, pattern;
  split_path(pattern_path, &directory, &prefix, &pattern);
  return scan_directory(directory, prefix, [&](const std::string& name) {
    return name[0] != '.' && matches_pattern(pattern.c_str(), name.c_str());
  });
}

// The installed data directory, found from the running executable's own path.
#include "pc/program_files.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CORVANE_DATA_FROM_BIN
#define CORVANE_DATA_FROM_BIN "../share/corvane"
#endif
#ifndef CORVANE_TASKS_FROM_BIN
#define CORVANE_TASKS_FROM_BIN "../lib/corvane"
#endif

namespace pc {

namespace {

// The directory `relative` to the running executable's own, made absolute and
// ending in '/', or "" when it does not exist.
std::string beside_executable(const char* relative) {
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  path = path.substr(0, slash + 1) + relative;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return "";
  struct stat st;
  if (::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  std::string dir = resolved;
  if (dir.back() != '/') dir += '/';
  return dir;
}

}  // namespace

std::string installed_data_dir() { return beside_executable(CORVANE_DATA_FROM_BIN); }

std::string installed_task_dir() { return beside_executable(CORVANE_TASKS_FROM_BIN); }

}  // namespace pc

// corvane-setup [--force] [DIR]: prepares a working directory for the
// workbench by writing a first "SYSPAR.FFT" (746 bytes) with the default
// settings. An existing settings file is kept unless --force is given.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/system_parameters.h"
#include "pc/program_files.h"
#include "tool_answers.h"

namespace {

const char kUsage[] =
    "Usage: corvane-setup [--force] [DIR]\n"
    "Writes DIR/SYSPAR.FFT, the workbench's settings, with the default settings\n"
    "(DIR defaults to the current directory and is made when missing). Installed,\n"
    "the help path points to the help files installed with the workbench and the\n"
    "user-task path to its tasks.\n"
    "\n"
    "Options:\n"
    "  --force    replace an existing SYSPAR.FFT\n"
    "  --help     this text\n"
    "  --version  the program's name and version\n"
    "\n"
    "No environment variable is read.\n"
    "Exit status: 0 written, or an existing file kept; 1 the file cannot be\n"
    "written; 2 an unknown option.\n";

// The help path: the installed help files, when the program has them beside it
// and their directory fits the setting; else empty, the working directory (the
// workbench finds the installed files all the same).
void point_to_installed_help(SystemParameters& p) {
  const std::string dir = pc::installed_data_dir();
  struct stat st;
  if (dir.empty() || ::stat((dir + "zq.hlp").c_str(), &st) != 0) return;
  if (set_help_path(p, dir.c_str()))
    std::printf("corvane-setup: help path %s\n", dir.c_str());
  else
    std::printf("corvane-setup: help path left empty (%s is longer than the setting holds);\n"
                "  the workbench finds its help files there all the same\n", dir.c_str());
}

// The user-task path: the tasks installed with the workbench (cxrevers), when
// their directory fits the setting; else empty, the working directory.
void point_to_installed_tasks(SystemParameters& p) {
  const std::string dir = pc::installed_task_dir();
  if (dir.empty()) return;
  if (set_user_task_path(p, dir.c_str()))
    std::printf("corvane-setup: user-task path %s\n", dir.c_str());
  else
    std::printf("corvane-setup: user-task path left empty (%s is longer than the setting holds)\n", dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (answer_help_or_version(argc, argv, "corvane-setup", kUsage)) return 0;
  bool force = false;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else if (std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "corvane-setup: unknown option %s (see --help)\n", argv[i]);
      return 2;
    } else {
      dir = argv[i];
    }
  }
  ::mkdir(dir.c_str(), 0777);
  std::string path = dir + "/" + kSettingsFileName;
  struct stat st;
  if (!force && ::stat(path.c_str(), &st) == 0) {
    std::printf("corvane-setup: %s exists; kept (use --force to replace it)\n", path.c_str());
    return 0;
  }
  SystemParameters p = default_parameters();
  point_to_installed_help(p);
  point_to_installed_tasks(p);
  if (!write_parameters_file(path.c_str(), p)) {
    std::fprintf(stderr, "corvane-setup: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("corvane-setup: wrote %s\n", path.c_str());
  return 0;
}

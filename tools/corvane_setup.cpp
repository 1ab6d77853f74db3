// corvane-setup [--force] [DIR]: prepares a working directory for the
// workbench by writing a first "SYSPAR.FFT" (746 bytes) with the default
// settings. An existing settings file is kept unless --force is given.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/system_parameters.h"

int main(int argc, char** argv) {
  bool force = false;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--force") == 0) {
      force = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: corvane-setup [--force] [DIR]\n"
                  "Writes DIR/SYSPAR.FFT with the default settings (DIR defaults to .).\n");
      return 0;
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
  if (!write_parameters_file(path.c_str(), default_parameters())) {
    std::fprintf(stderr, "corvane-setup: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("corvane-setup: wrote %s\n", path.c_str());
  return 0;
}

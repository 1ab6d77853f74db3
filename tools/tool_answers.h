// The answers every tool of the workbench gives to --help and --version, as
// users of the GNU tools expect: on standard output, status 0, nothing else
// done and no file written.
#pragma once

#include <cstdio>
#include <cstring>

#include "core/status_screen.h"

// Looks for --help or --version among the arguments and answers the first one
// found: the usage text, or the tool's name and the workbench's version. True
// when it answered (the tool then ends with status 0).
inline bool answer_help_or_version(int argc, char** argv, const char* tool, const char* usage) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(usage, stdout);
    } else if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s (Corvane, the Wavedesk) %1.2f\n", tool, kProgramVersion);
    } else {
      continue;
    }
    std::fflush(stdout);
    return true;
  }
  return false;
}

// What the fuzz targets share: a scratch working directory of their own (the
// readers take file names), writing an input there as a file, and a fresh
// headless workbench on a key script for the readers that run inside the
// program (the macro player, the help viewer).
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/workbench.h"
#include "pc/pc.h"
#include "ui/keyboard.h"

namespace fuzz {

// While it lives, the working directory is a directory of the process's own
// under /tmp, so that every file a reader or a save touches stays there. It
// goes back to the directory the run started in afterwards: libFuzzer reads
// its seed files by their relative names between inputs.
class InScratchDirectory {
 public:
  InScratchDirectory() {
    static const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    static const std::string scratch = [] {
      char pattern[] = "/tmp/corvane-fuzz-XXXXXX";
      if (!mkdtemp(pattern)) std::abort();
      return std::string(pattern);
    }();
    home_ = home;
    if (home_ < 0 || chdir(scratch.c_str()) != 0) std::abort();
  }
  ~InScratchDirectory() {
    if (fchdir(home_) != 0) std::abort();
  }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

 private:
  int home_ = -1;
};

inline void write_input(const char* name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

inline void ignore_dump(const char*, void*) {}

// A fresh program in text mode on the headless PC, reading `keys` (key-script
// notation). No safe point: a floating-point flag would open an error box.
inline void fresh_workbench(const std::string& keys) {
  pc::start_headless(keys.c_str(), ignore_dump, nullptr);
  pc::set_video_mode(3);
  reset_workbench();
  k_set_safe_point(nullptr);
}

// Fails the run (libFuzzer keeps the input) when an invariant does not hold.
inline void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz

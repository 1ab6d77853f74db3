// Runs the real workbench headless in a working directory of its own, with a
// key script, and gives back its exit status and what it printed.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;
  std::string output;  // standard output: screen dumps and console text
  std::string errors;  // standard error
  // The screens dumped, each as its rows (the heading line first).
  std::vector<std::vector<std::string>> screens() const;
  std::vector<std::string> last_screen() const;
};

// Runs a shell command and gives back what it printed on standard output.
std::string run_command(const std::string& command);

// A fresh empty directory under /tmp.
std::string make_temp_dir();
// Prepares it as the start command does: a first settings file and the help files.
void setup_work_dir(const std::string& dir);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Runs the program in `dir` with `args` and the key script `keys`; the clock
// starts at 2026-12-22 13:00:00. `before` goes between the environment and the
// program: variables ("NAME=value ..."), then a launcher command line
// ("setpriv --reuid=nobody ..." runs it as another user).
ProgramRun run_program(const std::string& dir, const std::string& args, const std::string& keys,
                       const std::string& before = "");

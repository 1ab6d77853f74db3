// Runs the real workbench headless for end-to-end tests; in a sanitizer build
// every run is also checked for leaks.
#include "support/run_program.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

// Drives the workbench as a child of the shell and turns what it leaves behind into values a test
// can check. A test makes a directory, sets it up, then calls run_program, which writes the key
// script there, runs one command line and reads the redirected output back. The directory carries
// all the state between these steps, so a second run in it overwrites keys.txt, stdout.txt and
// stderr.txt.
std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string make_temp_dir() {
  char pattern[] = "/tmp/corvane-e2e-XXXXXX";
  return mkdtemp(pattern);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void setup_work_dir(const std::string& dir) {
  std::string command = std::string(CORVANE_SETUP_BINARY) + " '" + dir + "' >/dev/null && " +
                        CORVANE_HELPC_BINARY + " '" + CORVANE_SOURCE_DIR + "/help/zq.txt' '" + dir +
                        "' >/dev/null";
  // A failure of either tool ends the whole test process, since later runs would start from a
  // half-prepared directory.
  if (std::system(command.c_str()) != 0) std::abort();
}

ProgramRun run_program(const std::string& dir, const std::string& args, const std::string& keys,
                       const std::string& before) {
  write_file(dir + "/keys.txt", keys);
  // A sanitizer build checks every run for leaks, whatever else its options say.
  const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
  // When a sanitizer option is given twice the last one wins, so the setting is appended:
  // "verbosity=1" becomes "verbosity=1:detect_leaks=1".
  std::string leak_check = sanitizer_options && *sanitizer_options
                               ? std::string(sanitizer_options) + ":detect_leaks=1"
                               : std::string("detect_leaks=1");
  // `args` and `before` go in unquoted, so the shell splits them into words; a value with blanks
  // needs its own quotes.
  std::string command = "cd '" + dir + "' && env CORVANE_DISPLAY=headless CORVANE_KEYS=keys.txt "
                        "CORVANE_TIME='2026-12-22 13:00:00' ASAN_OPTIONS='" + leak_check + "' " +
                        before + " " + CORVANE_BINARY + " " + args +
                        " >stdout.txt 2>stderr.txt </dev/null";
  ProgramRun run;
  int raw = std::system(command.c_str());
  // -1 means the shell itself did not exit normally.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = read_file(dir + "/stdout.txt");
  run.errors = read_file(dir + "/stderr.txt");
  // Whatever the test looks at, memory left unfreed at the end of a run fails it.
  EXPECT_EQ(run.errors.find("LeakSanitizer"), std::string::npos) << run.errors;
  return run;
}

std::vector<std::vector<std::string>> ProgramRun::screens() const {
  std::vector<std::vector<std::string>> result;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    // Console text before the first heading belongs to no screen and is dropped; text after a
    // heading stays with that screen.
    if (line.rfind("=== screen", 0) == 0) result.push_back({});
    if (!result.empty()) result.back().push_back(line);
  }
  return result;
}

std::vector<std::string> ProgramRun::last_screen() const {
  auto all = screens();
  return all.empty() ? std::vector<std::string>{} : all.back();
}

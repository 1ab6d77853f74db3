// Runs the real workbench headless for end-to-end tests.
#include "support/run_program.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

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
  if (std::system(command.c_str()) != 0) std::abort();
}

ProgramRun run_program(const std::string& dir, const std::string& args, const std::string& keys,
                       const std::string& environment) {
  write_file(dir + "/keys.txt", keys);
  std::string command = "cd '" + dir + "' && env CORVANE_DISPLAY=headless CORVANE_KEYS=keys.txt "
                        "CORVANE_TIME='2026-12-22 13:00:00' " + environment + " " +
                        std::string(CORVANE_BINARY) + " " +
                        args + " >stdout.txt 2>stderr.txt </dev/null";
  ProgramRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = read_file(dir + "/stdout.txt");
  run.errors = read_file(dir + "/stderr.txt");
  return run;
}

std::vector<std::vector<std::string>> ProgramRun::screens() const {
  std::vector<std::vector<std::string>> result;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("=== screen", 0) == 0) result.push_back({});
    if (!result.empty()) result.back().push_back(line);
  }
  return result;
}

std::vector<std::string> ProgramRun::last_screen() const {
  auto all = screens();
  return all.empty() ? std::vector<std::string>{} : all.back();
}

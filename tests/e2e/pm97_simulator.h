// The instrument simulator corvane-pm97 as the end-to-end tests run it: started
// with its options and a log, its device read from the first line it prints
// (within a deadline), stopped when the test ends.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/run_program.h"

class Pm97Simulator {
 public:
  // Runs corvane-pm97 with `options` and "--log LOG".
  Pm97Simulator(const std::vector<std::string>& options, const std::string& log) : log_(log) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<std::string> words = {CORVANE_PM97_BINARY};
      words.insert(words.end(), options.begin(), options.end());
      words.insert(words.end(), {"--log", log});
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    output_ = out[0];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string line;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c[64];
      const ssize_t n = read(output_, c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    if (line.find('\n') != std::string::npos) device_ = line.substr(0, line.find('\n'));
  }
  ~Pm97Simulator() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  Pm97Simulator(const Pm97Simulator&) = delete;
  Pm97Simulator& operator=(const Pm97Simulator&) = delete;

  // The pseudo-terminal to give the workbench; empty when it did not start.
  const std::string& device() const { return device_; }
  std::string log() const { return read_file(log_); }
  // Waits (at most ten seconds) until the log holds `text`; true when it does.
  bool wait_for_log(const std::string& text) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string device_;
  std::string log_;
};

// A real terminal for end-to-end tests: one tmux server of its own (its own
// socket and configuration in a scratch directory) with one pane running a
// shell command, keys sent into it, its screen and state read back. The server
// goes with the object.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/run_program.h"

class TmuxPane {
 public:
  TmuxPane() {
    char pattern[] = "/tmp/corvane-tmux-XXXXXX";
    directory_ = mkdtemp(pattern) ? pattern : "/tmp";
    std::ofstream(directory_ + "/tmux.conf") << "set -g remain-on-exit on\n"
                                                "set -g default-terminal xterm-256color\n"
                                                "set -g status off\n";
  }
  ~TmuxPane() {
    tmux("kill-server");
    std::filesystem::remove_all(directory_);
  }
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  static std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  std::string tmux(const std::string& arguments) {
    return run_command("tmux -S " + directory_ + "/tmux.socket -f " + directory_ + "/tmux.conf " +
                       arguments + " 2>&1");
  }

  // Starts `command` (run by /bin/sh) in a pane of the given size.
  void start(const std::string& command, int columns = 80, int rows = 25) {
    tmux("new-session -d -s pane -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         quoted("TERM=xterm-256color LANG=C.UTF-8 LC_ALL=; export TERM LANG LC_ALL; " + command));
  }

  // Keys in tmux's send-keys notation ("Q", "Enter", "F1", "C-a"); -l sends text as it is.
  void keys(const std::string& names) { tmux("send-keys -t pane " + names); }
  void text(const std::string& literal) { tmux("send-keys -t pane -l " + quoted(literal)); }

  std::string screen() { return tmux("capture-pane -p -t pane"); }
  // The screen with the lines scrolled off above it.
  std::string history() { return tmux("capture-pane -p -S -200 -t pane"); }

  std::string format(const std::string& f) {
    std::string out = tmux("display-message -p -t pane " + quoted(f));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }
  void resize(int columns, int rows) {
    tmux("resize-window -t pane -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // Polls until the condition holds; false after the deadline.
  static bool wait_until(const std::function<bool()>& condition, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
  bool wait_for_text(const std::string& wanted, double seconds = 10.0) {
    return wait_until([&] { return history().find(wanted) != std::string::npos; }, seconds);
  }

  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

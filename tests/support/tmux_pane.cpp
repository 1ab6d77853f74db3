// The tmux pane of the terminal tests: its own server socket, configuration and
// output record in a scratch directory, all gone with the object.
#include "support/tmux_pane.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/run_program.h"

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. Empty text becomes '', which the shell still takes as one argument.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool stty_mode_on(const std::string& screen, const std::string& marker, const std::string& flag) {
  size_t from = screen.find(marker);
  if (from == std::string::npos) return false;
  // Reading starts at the first marker, so modes printed above it do not count. Without the marker
  // the answer is false.
  std::istringstream words(screen.substr(from));
  std::string word;
  while (words >> word) {
    while (!word.empty() && word.back() == ';') word.pop_back();
    // Whole words are compared, so "-echo" or "echoe" does not pass for "echo".
    if (word == flag) return true;
  }
  return false;
}

TmuxPane::TmuxPane() {
  // mkdtemp fills in the X's in place, so this must be a writable array. When it fails the
  // directory is /tmp itself, which the destructor must recognise and leave alone.
  char pattern[] = "/tmp/corvane-tmux-XXXXXX";
  directory_ = mkdtemp(pattern) ? pattern : "/tmp";
  socket_ = directory_ + "/tmux.socket";
  config_ = directory_ + "/tmux.conf";
  output_ = directory_ + "/pane-output";
  // tmux reads the configuration when its server starts, so the file has to exist before the first
  // tmux call. With the status line off, every row of the window belongs to the pane.
  write_file(config_,
             "set -g remain-on-exit on\n"
             "set -g default-terminal xterm-256color\n"
             "set -g status off\n");
}

TmuxPane::~TmuxPane() {
  // The server goes first, since its socket and the output record lie in the directory removed
  // next.
  tmux("kill-server");
  if (directory_ != "/tmp") {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

bool TmuxPane::tmux_missing() { return std::system("tmux -V >/dev/null 2>&1") != 0; }

std::string TmuxPane::tmux(const std::string& arguments) {
  // Error messages come back mixed into the returned text, so a failed command yields a message
  // rather than an empty string.
  return run_command("tmux -S " + socket_ + " -f " + config_ + " " + arguments + " 2>&1");
}

void TmuxPane::start(const std::string& command, int columns, int rows) {
  tmux("new-session -d -s pane -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
       shell_quoted(command));
  tmux("pipe-pane -o -t pane " + shell_quoted("cat >> " + output_));
}

void TmuxPane::send_keys(const std::string& keys) { tmux("send-keys -t pane " + keys); }

std::string TmuxPane::capture() { return tmux("capture-pane -p -t pane"); }

std::string TmuxPane::history() { return tmux("capture-pane -p -S -200 -t pane"); }

std::string TmuxPane::capture_with_colours() { return tmux("capture-pane -p -e -t pane"); }

std::vector<std::string> TmuxPane::screen() {
  std::vector<std::string> lines;
  std::istringstream in(capture());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string TmuxPane::screen_row(int row) {
  std::vector<std::string> rows = screen();
  // Rows count from 0, and one outside the capture reads as empty.
  return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : std::string();
}

std::string TmuxPane::format(const std::string& f) {
  // The quotes matter here: the shell would take a bare #{...} as the start of a comment.
  std::string out = tmux("display-message -p -t pane " + shell_quoted(f));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

bool TmuxPane::wait_for(const std::function<bool()>& condition, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, for a condition that came true during the final sleep or a wait of 0 seconds.
  return condition();
}

bool TmuxPane::wait_for_text(const std::string& text, double seconds) {
  return wait_for([&] { return capture().find(text) != std::string::npos; }, seconds);
}

bool TmuxPane::wait_for_history_text(const std::string& text, double seconds) {
  return wait_for([&] { return history().find(text) != std::string::npos; }, seconds);
}

void TmuxPane::resize(int columns, int rows) {
  tmux("resize-window -t pane -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxPane::output() { return read_file(output_); }

// A BEL also ends an operating-system command (ESC ] ... BEL); that one is no bell.
int TmuxPane::bells() {
  const std::string bytes = read_file(output_);
  int count = 0;
  bool in_command_string = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == ']') {
      in_command_string = true;
      ++i;
    } else if (in_command_string && (c == '\a' || (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '\\'))) {
      in_command_string = false;
    } else if (c == '\a') {
      ++count;
    }
  }
  return count;
}

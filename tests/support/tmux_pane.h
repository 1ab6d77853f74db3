// A program in a real terminal for the tests: a detached tmux server of its own
// with one pane (TERM=xterm-256color, 80 x 25 unless told otherwise) running a
// shell command. Keys go in with send-keys, the screen comes back with
// capture-pane, and every byte the pane's program writes is kept in a file, so
// that its bells can be counted.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The text in single quotes for the shell, quotes inside kept.
std::string shell_quoted(const std::string& text);

// Whether the modes `stty -a` printed after `marker` in `screen` have `flag`
// switched on ("icanon", "echo"; "-echo" is off).
bool stty_mode_on(const std::string& screen, const std::string& marker, const std::string& flag);

class TmuxPane {
 public:
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool tmux_missing();

  // A scratch directory of the pane's own, removed with it.
  const std::string& directory() const { return directory_; }

  // Runs tmux on this server with `arguments` (already quoted for the shell).
  std::string tmux(const std::string& arguments);

  // Starts `command` (a shell command line) in the pane and begins recording
  // what it writes. The pane stays when the command ends.
  void start(const std::string& command, int columns = 80, int rows = 25);

  // send-keys to the pane; `keys` are its arguments (key names, or -l TEXT).
  void send_keys(const std::string& keys);

  std::string capture();               // the visible screen, one line a row
  std::string history();               // the same with the lines scrolled off above it
  std::string capture_with_colours();  // the same with its SGR colour codes
  std::vector<std::string> screen();
  std::string screen_row(int row);
  // A tmux format (#{cursor_x}, #{alternate_on}, ...) for the pane.
  std::string format(const std::string& f);

  // Polls until the condition holds; false after the deadline.
  static bool wait_for(const std::function<bool()>& condition, double seconds = 10.0);
  bool wait_for_text(const std::string& text, double seconds = 10.0);
  bool wait_for_history_text(const std::string& text, double seconds = 10.0);

  void resize(int columns, int rows);

  // Bell characters the pane's program has written since start.
  int bells();
  // Every byte the pane's programs have written since start.
  std::string output();

 private:
  std::string directory_, socket_, config_, output_;
};

// End to end in a real terminal: the workbench itself in a tmux pane of 80 x 25
// shows its menu, takes keys, and on leaving gives the terminal back with its
// farewell line written there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/run_program.h"

namespace {

class TerminalSession : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    write_file(dir_ + "/tmux.conf", "set -g remain-on-exit on\nset -g default-terminal xterm-256color\n"
                                    "set -g status off\n");
  }
  void TearDown() override { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) {
    return run_command("tmux -S " + dir_ + "/tmux.socket -f " + dir_ + "/tmux.conf " + arguments +
                       " 2>&1");
  }
  // Waits (at most ten seconds) until the pane shows `text`; returns the pane.
  std::string wait_for(const std::string& text) {
    std::string pane;
    for (int i = 0; i < 200; ++i) {
      pane = tmux("capture-pane -p -S -30 -t corvane");
      if (pane.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pane;
  }
  std::string dir_;
};

TEST_F(TerminalSession, ShowsTheMenuTakesKeysAndSaysGoodbyeOnTheRestoredTerminal) {
  std::string command = "cd " + dir_ + " && CORVANE_DISPLAY=terminal " + CORVANE_BINARY +
                        " -l; echo \"status $?\"";
  tmux("new-session -d -s corvane -x 80 -y 25 '" + command + "'");
  std::string pane = wait_for("Select main menu :");
  ASSERT_NE(pane.find("Select main menu :"), std::string::npos) << pane;
  EXPECT_NE(pane.find("0                  0                                   -       (X)"),
            std::string::npos) << pane;
  tmux("send-keys -t corvane m");
  const std::string second_active = "1                  0                                   -       (X)";
  pane = wait_for(second_active);
  EXPECT_NE(pane.find(second_active), std::string::npos) << pane;
  // A plot on a terminal of 25 rows: the highest mode that fits, 640 x 350.
  tmux("send-keys -t corvane G S Enter Enter Enter Enter Enter Enter E");
  pane = wait_for("(Q)uit.");
  EXPECT_NE(pane.find("ZQ Y_scale : R Dual sinus"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Select interactive graphic menu :"), std::string::npos) << pane;
  tmux("send-keys -t corvane Q Space");
  pane = wait_for("Select main menu :");
  tmux("send-keys -t corvane Q");
  pane = wait_for("Exit from ZQ ! Are you sure [ Y,N ] ?");
  EXPECT_NE(pane.find("Exit from ZQ ! Are you sure [ Y,N ] ?"), std::string::npos) << pane;
  tmux("send-keys -t corvane Y");
  pane = wait_for("status 0");
  EXPECT_NE(pane.find("You quit now ZQ. Bye !\nstatus 0"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("Select main menu"), std::string::npos) << pane;  // the normal screen is back
}

}  // namespace

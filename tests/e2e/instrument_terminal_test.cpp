// End to end in a real terminal (tmux) with the instrument simulator: the
// wait on the line is shown while it lasts, Esc or Ctrl+End ends it as a
// silent instrument (error 33, the memory as it was), and keys typed while
// the waveform comes are dropped, so none answers the trigger question. A
// long record from a sigrok device ends on Esc or Ctrl+End the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/pm97_simulator.h"
#include "support/run_program.h"

namespace {

const std::string kEmptyMemory0 = "0                  0                                   -       (X)";

class InstrumentTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    write_file(dir_ + "/tmux.conf",
               "set -g remain-on-exit on\nset -g default-terminal xterm-256color\n"
               "set -g status off\n");
  }
  void TearDown() override { tmux("kill-server"); }

  std::string tmux(const std::string& arguments) {
    return run_command("tmux -S " + dir_ + "/tmux.socket -f " + dir_ + "/tmux.conf " + arguments + " 2>&1");
  }
  void start(const Pm97Simulator& simulator) { start_with("CORVANE_SERIAL=" + simulator.device()); }
  void start_with(const std::string& variables) {
    const std::string command = "cd " + dir_ + " && CORVANE_DISPLAY=terminal " + variables + " " + CORVANE_BINARY +
                                " -l; echo \"status $?\"";
    tmux("new-session -d -s corvane -x 80 -y 25 '" + command + "'");
  }
  std::string pane() { return tmux("capture-pane -p -t corvane"); }
  // Waits (at most ten seconds) until the pane shows `text`; returns the pane.
  std::string wait_for(const std::string& text) {
    std::string shown;
    for (int i = 0; i < 200; ++i) {
      shown = pane();
      if (shown.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return shown;
  }
  std::string log_path() const { return dir_ + "/pm97.log"; }
  std::string dir_;
};

TEST_F(InstrumentTerminal, TheWaitIsShownAndEscOrCtrlEndEndsItAsASilentInstrument) {
  for (const char* key : {"Escape", "C-End"}) {
    SCOPED_TRACE(key);
    // An answer that never ends holds the wait for seconds.
    Pm97Simulator simulator({"--fault", "endless"}, log_path());
    ASSERT_FALSE(simulator.device().empty());
    start(simulator);
    ASSERT_NE(wait_for("Select main menu :").find("Select main menu :"), std::string::npos) << pane();
    tmux("send-keys -t corvane R");
    wait_for("Select Real Time ADC submenu :");
    tmux("send-keys -t corvane A");
    ASSERT_TRUE(simulator.wait_for_log("QW101 at 9600 8N1: never ends")) << simulator.log();
    std::string shown = wait_for("Acquisition is occuring ! Please wait ...");
    EXPECT_NE(shown.find("Acquisition is occuring ! Please wait ..."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Code : #"), std::string::npos) << shown;  // still waiting
    tmux(std::string("send-keys -t corvane ") + key);
    shown = wait_for("Code : #");
    EXPECT_NE(shown.find("Code : #33"), std::string::npos) << shown;
    EXPECT_NE(shown.find("PM97 does not answer."), std::string::npos) << shown;
    tmux("send-keys -t corvane A");
    EXPECT_TRUE(simulator.wait_for_log("PC1200,n,8,1 at 9600 8N1: acknowledged")) << simulator.log();
    shown = wait_for("Select Real Time ADC submenu :");
    EXPECT_NE(shown.find(kEmptyMemory0), std::string::npos) << shown;
    tmux("send-keys -t corvane Space Q Y");
    EXPECT_NE(wait_for("status 0").find("status 0"), std::string::npos) << pane();
    // The next round's session needs this server gone, not shutting down.
    tmux("kill-server");
    for (int i = 0; i < 250 && tmux("list-sessions").find("no server running") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(InstrumentTerminal, EscOrCtrlEndEndsALongRecordFromASigrokDevice) {
  // 512 samples at 1 Hz: a record of more than eight minutes.
  write_file(dir_ + "/zqport.txt", "sigrok:demo\n1\n");
  for (const char* key : {"Escape", "C-End"}) {
    SCOPED_TRACE(key);
    start_with("");
    ASSERT_NE(wait_for("Select main menu :").find("Select main menu :"), std::string::npos) << pane();
    tmux("send-keys -t corvane R");
    wait_for("Select Real Time ADC submenu :");
    tmux("send-keys -t corvane A");
    std::string shown = wait_for("Acquisition is occuring ! Please wait ...");
    EXPECT_NE(shown.find("Acquisition is occuring ! Please wait ..."), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Code : #"), std::string::npos) << shown;
    tmux(std::string("send-keys -t corvane ") + key);
    shown = wait_for("Code : #");
    EXPECT_NE(shown.find("Code : #33"), std::string::npos) << shown;
    EXPECT_NE(shown.find("sigrok demo does not answer."), std::string::npos) << shown;
    tmux("send-keys -t corvane A");
    shown = wait_for("Select Real Time ADC submenu :");
    EXPECT_NE(shown.find(kEmptyMemory0), std::string::npos) << shown;
    tmux("send-keys -t corvane Space Q Y");
    EXPECT_NE(wait_for("status 0").find("status 0"), std::string::npos) << pane();
    tmux("kill-server");
    for (int i = 0; i < 250 && tmux("list-sessions").find("no server running") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_F(InstrumentTerminal, KeysTypedWhileTheWaveformComesAreDropped) {
  Pm97Simulator simulator({"--signal", "sine"}, log_path());
  ASSERT_FALSE(simulator.device().empty());
  start(simulator);
  wait_for("Select main menu :");
  // 2400 baud: the record takes about two seconds to come.
  tmux("send-keys -t corvane R S Up Up 2400 Enter Enter Enter Enter");
  wait_for("Select Real Time ADC submenu :");
  tmux("send-keys -t corvane A");
  ASSERT_TRUE(simulator.wait_for_log("QW101 at 2400 8N1: waveform")) << simulator.log();
  tmux("send-keys -t corvane Y Y");
  std::string shown = wait_for("Restart PM97 trigger ? [ Y,N ]");
  ASSERT_NE(shown.find("Restart PM97 trigger ? [ Y,N ]"), std::string::npos) << shown;
  // Had a Y been kept, it would have answered; the N typed now does.
  tmux("send-keys -t corvane N");
  ASSERT_TRUE(simulator.wait_for_log("PC1200,n,8,1 at 2400 8N1: acknowledged")) << simulator.log();
  EXPECT_EQ(simulator.log().find("AT at"), std::string::npos) << simulator.log();
  shown = wait_for("Channel A sine");
  EXPECT_NE(shown.find("0                512          Channel A sine"), std::string::npos) << shown;
  tmux("send-keys -t corvane Space Q Y");
  EXPECT_NE(wait_for("status 0").find("status 0"), std::string::npos) << pane();
}

}  // namespace

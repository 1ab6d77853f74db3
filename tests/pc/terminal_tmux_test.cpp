// The terminal backend in a real terminal: the terminal probe runs in a detached
// tmux session of 80 x 25 with TERM=xterm-256color; keys go in with send-keys,
// the drawing comes back with capture-pane (characters, and colours with -e).
// A shell around the probe keeps the pane alive after it ends and prints how it
// ended, so that the terminal's state after the probe can be read as well.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"

#ifndef CORVANE_TERMINAL_PROBE
#define CORVANE_TERMINAL_PROBE ""
#endif

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string repeated(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// The probe in a pane of its own, gone with the object. After the probe the
// shell prints how it ended and the terminal's modes (stty -a).
class TmuxProbe : public TmuxPane {
 public:
  TmuxProbe() : log_(directory() + "/keys.log") {}

  // Starts the probe and waits for its "ready PID" line.
  bool start() {
    // A sanitizer's own crash report would end the probe with status 1: the
    // crashes are left to the probe's handlers and the system.
    std::string command = "ulimit -c 0; env TERM=xterm-256color LANG=C.UTF-8 LC_ALL= "
                          "CORVANE_DISPLAY=terminal ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0 " +
                          std::string(CORVANE_TERMINAL_PROBE) + " " + log_ +
                          "; echo \"probe ended $?\"; stty -a; exec sleep 600";
    TmuxPane::start(command);
    return wait_for([&] {
      std::vector<std::string> lines = log_lines();
      if (lines.empty() || lines[0].rfind("ready ", 0) != 0) return false;
      pid_ = pid_t(std::atoi(lines[0].c_str() + 6));
      return pid_ > 0;
    });
  }
  pid_t probe_pid() const { return pid_; }

  std::vector<std::string> log_lines() const { return lines_of(read_file(log_)); }

 private:
  std::string log_;
  pid_t pid_ = 0;
};

bool tmux_missing() { return TmuxPane::tmux_missing(); }

// A captured cell: its character and its colours as the terminal holds them
// (-1 for the terminal's default colour).
struct CapturedCell {
  std::string text;
  int foreground = -1;
  int background = -1;
};

// Reads the SGR colour codes of capture-pane -e; tmux carries the state from
// one line to the next.
std::vector<std::vector<CapturedCell>> parse_colours(const std::string& captured) {
  std::vector<std::vector<CapturedCell>> grid(1);
  int fg = -1, bg = -1;
  for (size_t i = 0; i < captured.size();) {
    unsigned char c = captured[i];
    if (c == '\n') {
      grid.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t end = captured.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
      if (end == std::string::npos) break;
      if (captured[end] == 'm') {
        std::vector<int> p;
        std::istringstream in(captured.substr(i + 2, end - i - 2));
        std::string part;
        while (std::getline(in, part, ';')) p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          int v = p[k];
          if (v == 0) fg = bg = -1;
          else if (v >= 30 && v <= 37) fg = v - 30;
          else if (v >= 90 && v <= 97) fg = v - 90 + 8;
          else if (v == 39) fg = -1;
          else if (v >= 40 && v <= 47) bg = v - 40;
          else if (v >= 100 && v <= 107) bg = v - 100 + 8;
          else if (v == 49) bg = -1;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? fg : bg) = p[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      grid.back().push_back({captured.substr(i, length), fg, bg});
      i += length;
    }
  }
  return grid;
}

class TerminalInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(probe_.start()) << "the probe did not start; pane:\n" << probe_.capture();
  }
  TmuxProbe probe_;
};

TEST_F(TerminalInTmux, DrawsTextFramesAndTheCursor) {
  std::vector<std::string> expected(25);
  expected[0] = "Corvane, The Wavedesk    Version 3.22    12:34:56";
  expected[4] = "Current_nb_points :  1024";
  const std::string left(19, ' ');
  expected[6] = left + "┌ Signal " + repeated("─", 22) + "┐";
  expected[7] = left + "│ Frequency  [ 0 - 1000 ]      │";
  expected[8] = left + "│ ÇüéΣ±≈°░▒▓█☺⌂" + std::string(16, ' ') + "│";
  expected[9] = left + "│" + std::string(30, ' ') + "│";
  expected[10] = left + "└" + repeated("─", 30) + "┘";
  expected[14] = std::string(9, ' ') + "╔" + repeated("═", 10) + "╗";
  expected[15] = std::string(9, ' ') + "║ Error 08 ║";
  expected[16] = std::string(9, ' ') + "╚" + repeated("═", 10) + "╝";
  expected[24] = "Bottom line" + std::string(68, ' ') + "Z";
  std::vector<std::string> shown;
  TmuxProbe::wait_for([&] { return (shown = probe_.screen()) == expected; });
  ASSERT_EQ(shown.size(), expected.size()) << probe_.capture();
  for (size_t row = 0; row < expected.size(); ++row) EXPECT_EQ(shown[row], expected[row]) << "row " << row;
  EXPECT_EQ(probe_.format("#{cursor_x},#{cursor_y},#{cursor_flag}"), "5,12,1");

  probe_.send_keys("'#'");  // the probe hides the cursor through its shape
  EXPECT_TRUE(TmuxProbe::wait_for([&] { return probe_.format("#{cursor_flag}") == "0"; }));
}

TEST_F(TerminalInTmux, ShowsTheAttributesColours) {
  // xterm colour numbers: 0 black, 1 red, 4 blue, 7 white, 11 bright yellow, 15 bright white.
  struct Expected {
    int row, column;
    const char* text;
    int foreground, background;
  };
  const Expected cells[] = {
      {0, 0, "C", 7, 0},    // 0x07 light grey on black
      {6, 19, "┌", 0, 7},   // 0x70 black on light grey: the frame
      {6, 21, "S", 0, 7},   // the title in the frame's colours
      {7, 21, "F", 11, 4},  // 0x1E yellow on blue
      {8, 21, "Ç", 11, 4},
      {14, 9, "╔", 15, 1},  // 0x4F bright white on red
      {15, 11, "E", 15, 1},
      {24, 79, "Z", 7, 0},  // the bottom-right cell
  };
  std::vector<std::vector<CapturedCell>> grid;
  ASSERT_TRUE(TmuxProbe::wait_for([&] {
    grid = parse_colours(probe_.capture_with_colours());
    return grid.size() >= 25 && grid[24].size() >= 80;
  }));
  for (const Expected& e : cells) {
    const CapturedCell& cell = grid[size_t(e.row)][size_t(e.column)];
    EXPECT_EQ(cell.text, e.text) << e.row << "," << e.column;
    EXPECT_EQ(cell.foreground, e.foreground) << e.row << "," << e.column;
    EXPECT_EQ(cell.background, e.background) << e.row << "," << e.column;
  }
}

TEST_F(TerminalInTmux, DeliversEveryKeyAsItsPcCode) {
  struct Key {
    std::string send;  // send-keys arguments
    uint16_t code;
  };
  std::vector<Key> keys;
  for (int n = 1; n <= 10; ++n) {
    std::string f = "F" + std::to_string(n);
    keys.push_back({f, uint16_t((0x3B + n - 1) << 8)});
    keys.push_back({"S-" + f, uint16_t((0x54 + n - 1) << 8)});
    keys.push_back({"C-" + f, uint16_t((0x5E + n - 1) << 8)});
    keys.push_back({"M-" + f, uint16_t((0x68 + n - 1) << 8)});
  }
  const Key named[] = {
      {"Up", 0x4800},      {"Down", 0x5000},    {"Left", 0x4B00},    {"Right", 0x4D00},
      {"Home", 0x4700},    {"End", 0x4F00},     {"PPage", 0x4900},   {"NPage", 0x5100},
      {"C-PPage", 0x8400}, {"C-NPage", 0x7600}, {"C-Left", 0x7300},  {"C-Right", 0x7400},
      {"C-Home", 0x7700},  {"C-End", 0x7500},   {"C-Up", 0x8D00},    {"C-Down", 0x9100},
      {"IC", 0x5200},      {"DC", 0x5300},      {"Tab", 0x0009},     {"BTab", 0x0F00},
      {"Escape", 0x001B},  {"BSpace", 0x0008},  {"Enter", 0x000D},   {"M-a", 0x1E00},
      {"M-x", 0x2D00},     {"KP0", '0'},        {"KP5", '5'},        {"KP+", '+'},
      {"KPEnter", 0x000D}, {"-l a", 'a'},       {"-l Z", 'Z'},       {"-l '~'", '~'},
      {"-l 'é'", 0x82},    {"-l 'Σ'", 0xE4},    {"-l '°'", 0xF8},
  };
  keys.insert(keys.end(), std::begin(named), std::end(named));
  // Ctrl-Z too: the probe runs without a shell's job control, where nobody
  // could continue it after a stop.
  for (char letter = 'a'; letter <= 'z'; ++letter)
    keys.push_back({std::string("C-") + letter, uint16_t(letter - 'a' + 1)});

  size_t lines = 1;  // "ready PID"
  for (const Key& key : keys) {
    probe_.send_keys(key.send);
    ++lines;
    bool arrived = TmuxProbe::wait_for([&] { return probe_.log_lines().size() >= lines; }, 5.0);
    ASSERT_TRUE(arrived) << key.send << " gave no key";
    char want[8];
    std::snprintf(want, sizeof want, "%04X", key.code);
    std::vector<std::string> log = probe_.log_lines();
    ASSERT_EQ(log.size(), lines) << key.send << " gave more than one key";
    EXPECT_EQ(log.back(), want) << key.send;
  }
  // The probe shows the last key; only that line changed on the screen.
  EXPECT_TRUE(TmuxProbe::wait_for([&] { return probe_.screen_row(20) == "Last key: 001A"; }))
      << probe_.screen_row(20);
}

TEST_F(TerminalInTmux, ShowsWhatWasDrawnBeforeItWaitsOnTheClock) {
  probe_.tmux("send-keys -l '%'");
  auto slept = [&] {
    const std::vector<std::string> log = probe_.log_lines();
    return !log.empty() && log.back() == "slept";
  };
  // Seen while the wait lasts, not only after it.
  EXPECT_TRUE(TmuxProbe::wait_for([&] { return probe_.screen_row(22) == "Waiting on the clock" && !slept(); }))
      << probe_.tmux("capture-pane -p");
  EXPECT_TRUE(TmuxProbe::wait_for(slept));
}

TEST_F(TerminalInTmux, AsksForALargerTerminalAndRedrawsWhenEnlarged) {
  probe_.tmux("resize-window -t pane -x 60 -y 20");
  const std::string message = "Please enlarge the terminal to 80 x 25";
  const std::string centred = std::string((60 - message.size()) / 2, ' ') + message;
  EXPECT_TRUE(TmuxProbe::wait_for([&] { return probe_.screen_row(10) == centred; }))
      << probe_.capture();
  EXPECT_EQ(probe_.screen_row(0), "");

  probe_.tmux("resize-window -t pane -x 80 -y 25");
  EXPECT_TRUE(TmuxProbe::wait_for([&] {
    return probe_.screen_row(0) == "Corvane, The Wavedesk    Version 3.22    12:34:56" &&
           probe_.screen_row(15) == std::string(9, ' ') + "║ Error 08 ║";
  })) << probe_.capture();
  EXPECT_EQ(probe_.format("#{cursor_x},#{cursor_y},#{cursor_flag}"), "5,12,1");
}

// However the probe ends, the shell's screen comes back with a visible cursor
// and the terminal in its line mode with echo; a stack overflow included, whose
// handler has no stack left but its own.
TEST_F(TerminalInTmux, GivesTheTerminalBackAtEveryExit) {
  struct Ending {
    const char* what;
    std::function<void(TmuxProbe&)> end;
    int status;  // as the shell reports it: 128 + the signal for a signal
  };
  const Ending endings[] = {
      {"normal exit", [](TmuxProbe& p) { p.send_keys("'!'"); }, 0},
      {"abort", [](TmuxProbe& p) { p.send_keys("'@'"); }, 128 + SIGABRT},
      {"stack overflow", [](TmuxProbe& p) { p.send_keys("'$'"); }, 128 + SIGSEGV},
      {"SIGSEGV", [](TmuxProbe& p) { kill(p.probe_pid(), SIGSEGV); }, 128 + SIGSEGV},
      {"SIGTERM", [](TmuxProbe& p) { kill(p.probe_pid(), SIGTERM); }, 128 + SIGTERM},
      {"SIGHUP", [](TmuxProbe& p) { kill(p.probe_pid(), SIGHUP); }, 128 + SIGHUP},
      {"SIGINT", [](TmuxProbe& p) { kill(p.probe_pid(), SIGINT); }, 128 + SIGINT},
  };
  bool first = true;
  for (const Ending& ending : endings) {
    // The fixture's probe ends first; the others get their own.
    TmuxProbe other;
    TmuxProbe& p = first ? probe_ : other;
    if (!first) {
      ASSERT_TRUE(p.start()) << ending.what;
    }
    first = false;
    ASSERT_EQ(p.format("#{alternate_on}"), "1") << ending.what;
    p.send_keys("'#'");  // hide the cursor, so that its return shows
    ASSERT_TRUE(TmuxProbe::wait_for([&] { return p.format("#{cursor_flag}") == "0"; })) << ending.what;

    ending.end(p);
    const std::string ended = "probe ended " + std::to_string(ending.status);
    std::string shown;
    EXPECT_TRUE(TmuxProbe::wait_for([&] {
      shown = p.capture();
      return shown.find("probe ended") != std::string::npos && shown.find("icanon") != std::string::npos;
    })) << ending.what;
    EXPECT_NE(shown.find(ended), std::string::npos) << ending.what << "\n" << shown;
    EXPECT_EQ(p.format("#{alternate_on},#{cursor_flag}"), "0,1") << ending.what;
    EXPECT_NE(shown.find("probe: before the screen"), std::string::npos) << ending.what << "\n" << shown;
    EXPECT_EQ(shown.find("Signal"), std::string::npos) << ending.what << "\n" << shown;
    EXPECT_TRUE(stty_mode_on(shown, ended, "icanon")) << ending.what << "\n" << shown;
    EXPECT_TRUE(stty_mode_on(shown, ended, "echo")) << ending.what << "\n" << shown;
  }
}

}  // namespace

// End to end in a real terminal: the workbench itself in a tmux pane of 80 x 25,
// driven through the paths that differ from a headless run (bells, the help
// viewer's pages, a command's output, resizing, the terminal given back after
// an exit or a crash). After each step the program must still run and show the
// right screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

const std::string kMainMenu = "Select main menu :";
const std::string kCommandPrompt = "Enter a command ( HLP to obtain help ! ) :";
const std::string kHelpPrompt = "Select help : (T)opic, (I)ndex, (C)ontents, (P)revious, (N)ext, (Q)uit ....";
const std::string kBoxChoices = " (A)cknowledge  or  (H)elp ";

class TerminalSession : public testing::Test {
 protected:
  void SetUp() override {
    if (TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
    fresh_pane();
  }

  // A new pane and working directory (a first settings file, the help files);
  // the previous ones are gone.
  void fresh_pane() {
    pane_.reset();
    pane_ = std::make_unique<TmuxPane>();
    dir_ = pane_->directory() + "/work";
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    setup_work_dir(dir_);
  }

  // Starts the workbench with `arguments` and `environment` (VAR=value words).
  // The shell around it writes its process number first, and after it its
  // status ("status N") and the terminal's modes (stty -a).
  void start(const std::string& arguments, const std::string& environment = "") {
    std::string command = "cd " + dir_ + " && ulimit -c 0; sh -c \"echo \\$\\$ >pid; exec env "
                          "CORVANE_DISPLAY=terminal " + environment + " " + CORVANE_BINARY + " " +
                          arguments + "\"; echo \"status $?\"; stty -a; exec sleep 600";
    pane_->start(command);
  }
  pid_t program_pid() { return pid_t(std::atoi(read_file(dir_ + "/pid").c_str())); }

  // The program is still there: no status line yet, and its process lives.
  static bool ended(const std::string& screen) { return screen.find("\nstatus ") != std::string::npos; }
  bool running() {
    pid_t pid = program_pid();
    return pid > 0 && kill(pid, 0) == 0 && !ended(pane_->capture());
  }

  // Sends keys, then waits until the pane shows every one of `texts` (or the
  // program has ended); returns the screen.
  std::string step(const std::string& keys, const std::vector<std::string>& texts) {
    if (!keys.empty()) pane_->send_keys(keys);
    std::string screen;
    bool shown = false;
    TmuxPane::wait_for([&] {
      screen = pane_->capture();
      shown = true;
      for (const std::string& text : texts)
        if (screen.find(text) == std::string::npos) shown = false;
      return shown || ended(screen);
    });
    EXPECT_TRUE(shown) << "after " << keys << ":\n" << screen;
    EXPECT_TRUE(running()) << "after " << keys << ":\n" << screen;
    return screen;
  }

  // Sends keys that must ring the bell once more than before.
  void rings(const std::string& keys) {
    const int before = pane_->bells();
    pane_->send_keys(keys);
    bool rang = TmuxPane::wait_for([&] { return pane_->bells() > before || ended(pane_->capture()); }) &&
                pane_->bells() > before;
    EXPECT_TRUE(rang) << keys << " gave no bell:\n" << pane_->capture();
  }

  // Command mode; its field of three letters runs the command once full.
  void command_mode() { step("C", {kCommandPrompt}); }

  std::unique_ptr<TmuxPane> pane_;
  std::string dir_;
};

TEST_F(TerminalSession, ShowsTheMenuTakesKeysAndSaysGoodbyeOnTheRestoredTerminal) {
  start("-l");
  std::string pane = step("", {kMainMenu});
  EXPECT_NE(pane.find("0                  0                                   -       (X)"),
            std::string::npos) << pane;
  step("m", {"1                  0                                   -       (X)"});
  // A plot on a terminal of 25 rows: the highest mode that fits, 640 x 350.
  pane = step("G S Enter Enter Enter Enter Enter Enter E", {"(Q)uit."});
  EXPECT_NE(pane.find("ZQ Y_scale : R Dual sinus"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Select interactive graphic menu :"), std::string::npos) << pane;
  step("Q Space", {kMainMenu});
  step("Q", {"Exit from ZQ ! Are you sure [ Y,N ] ?"});
  pane_->send_keys("Y");
  ASSERT_TRUE(pane_->wait_for_text("status 0")) << pane_->capture();
  pane = pane_->capture();
  EXPECT_NE(pane.find("You quit now ZQ. Bye !\nstatus 0"), std::string::npos) << pane;
  EXPECT_EQ(pane.find(kMainMenu), std::string::npos) << pane;  // the normal screen is back
}

TEST_F(TerminalSession, ErrorBoxRingsAndItsHelpAndAcknowledgeKeysWork) {
  start("-l");
  step("", {kMainMenu});
  command_mode();
  rings("-l ABC");
  step("", {"Code : #3", "Command not available.", kBoxChoices});
  std::string help = step("H", {kHelpPrompt});
  EXPECT_EQ(help.find("Code : #3"), std::string::npos) << help;  // the help page covers it
  step("Q", {"Code : #3", kBoxChoices});
  std::string after = step("A", {kCommandPrompt});
  EXPECT_EQ(after.find("Code : #3"), std::string::npos) << after;
}

// Without help files the box's H leaves the box as it was, the reason on its
// free last row.
TEST_F(TerminalSession, ErrorBoxHelpWithoutHelpFilesKeepsTheBoxWhole) {
  ASSERT_EQ(std::remove((dir_ + "/zq.hlp").c_str()), 0);
  ASSERT_EQ(std::remove((dir_ + "/zq.hl2").c_str()), 0);
  start("-l");
  step("", {kMainMenu});
  command_mode();
  step("-l ABC", {"Code : #3", kBoxChoices});
  std::vector<std::string> before = pane_->screen();
  const std::string reason = "Help files not found or not enough memory !";
  step("H", {reason});
  std::vector<std::string> after = pane_->screen();
  ASSERT_EQ(before.size(), 25u);
  ASSERT_EQ(after.size(), 25u);
  EXPECT_EQ(after[23], "│ " + reason + std::string(77 - reason.size(), ' ') + "│");
  for (size_t row = 0; row < 25; ++row) {
    if (row == 23) continue;
    EXPECT_EQ(after[row], before[row]) << "row " << row;
  }
  step("A", {kCommandPrompt});
}

TEST_F(TerminalSession, RecorderRingsAtItsStartAndStop) {
  start("-l");
  step("", {kMainMenu});
  command_mode();
  rings("-l SLM");  // the start tone
  step("", {kCommandPrompt + " SLM"});
  rings("Enter");  // the prompt proposes SLM again: the stop tone
  step("", {kCommandPrompt + " SLM"});
  EXPECT_TRUE(TmuxPane::wait_for([&] { return access((dir_ + "/learn.mac").c_str(), F_OK) == 0; }));
}

TEST_F(TerminalSession, HelpRingsForPreviousAndNextAtTheEndsOfItsHistory) {
  start("-l");
  step("", {kMainMenu});
  step("H", {"MAIN MENU", kHelpPrompt});
  rings("P");  // the first page seen: nothing before it
  step("", {"MAIN MENU", kHelpPrompt});
  rings("N");  // and nothing after it
  step("", {"MAIN MENU", kHelpPrompt});
  step("Q", {kMainMenu});
}

TEST_F(TerminalSession, StraySubmenuKeyRingsAndTheSubmenuStays) {
  start("-l");
  step("", {kMainMenu});
  step("R", {"Select Real Time ADC submenu :"});
  rings("Z");
  step("", {"Select Real Time ADC submenu :"});
  step("Space", {kMainMenu});
}

// No instrument: a serial device that does not exist, and a file that is no
// serial line. The acquisition reports which device failed and why.
TEST_F(TerminalSession, FailingAcquisitionReportsAndTheSubmenuStays) {
  const struct {
    const char* device;
    const char* reason;
  } cases[] = {{"/nonexistent/corvane-serial", "/nonexistent/corvane-serial: No such file or directory"},
               {"/dev/null", "/dev/null: Inappropriate ioctl for device"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    fresh_pane();
    start("-l", std::string("CORVANE_SERIAL=") + c.device);
    step("", {kMainMenu});
    step("R", {"Select Real Time ADC submenu :"});
    rings("A");
    step("", {"Code : #8", "System error as occured.", c.reason, kBoxChoices});
    step("A", {"Select Real Time ADC submenu :"});
    step("Space", {kMainMenu});
  }
}

// A resize that cuts the dialog off asks for a larger terminal, drops the
// keys typed meanwhile (each with a bell), and draws the dialog again whole
// once it fits.
TEST_F(TerminalSession, ResizeDuringADialogRedrawsIt) {
  start("-l");
  step("", {kMainMenu});
  step("O", {" Default options ", "Nb of points [ 8 - 1024 ]"});
  std::vector<std::string> dialog = pane_->screen();

  pane_->tmux("resize-window -t pane -x 60 -y 20");
  step("", {"Please enlarge the terminal to 80 x 25"});
  EXPECT_EQ(pane_->capture().find("Default options"), std::string::npos);
  rings("-l 1");  // would replace the number of points unseen
  rings("Enter");  // would go on to the next field
  pane_->tmux("resize-window -t pane -x 80 -y 25");
  std::vector<std::string> shown;
  EXPECT_TRUE(TmuxPane::wait_for([&] { return (shown = pane_->screen()) == dialog; }));
  EXPECT_EQ(shown, dialog);
  EXPECT_TRUE(running());
  step("Escape", {kMainMenu});
}

// D: the command's output stays on the screen with the request for a key
// under it; only that key brings the workbench back.
TEST_F(TerminalSession, DosCommandOutputStaysUntilItsKey) {
  start("-l");
  step("", {kMainMenu});
  step("D", {" Execute Dos Command ", "DOS : "});
  pane_->send_keys("-l 'echo first line of the command; echo second line'");
  std::string output = step("Enter", {"Strike any key to continue ...."});
  EXPECT_NE(output.find("first line of the command\nsecond line\n\n\nStrike any key to continue ...."),
            std::string::npos) << output;
  EXPECT_EQ(output.find(kMainMenu), std::string::npos) << output;
  EXPECT_EQ(pane_->format("#{alternate_on}"), "0");
  std::string back = step("x", {kMainMenu});
  EXPECT_EQ(back.find("first line of the command"), std::string::npos) << back;
  EXPECT_EQ(pane_->format("#{alternate_on}"), "1");
  // Leaving: the farewell on a line of its own below the command's output.
  step("Q", {"Exit from ZQ ! Are you sure [ Y,N ] ?"});
  pane_->send_keys("Y");
  ASSERT_TRUE(pane_->wait_for_text("status 0")) << pane_->capture();
  const std::string shown = pane_->capture();
  EXPECT_NE(shown.find("\nStrike any key to continue ....\nYou quit now ZQ. Bye !\nstatus 0"), std::string::npos)
      << shown;
}

// A macro that gives the key itself brings the workbench back as well.
TEST_F(TerminalSession, DosCommandOfAMacroEndsWithTheMacrosKey) {
  std::string words;
  for (char key : std::string("Decho from the macro >proof\rx")) words += {key, '\0'};
  write_file(dir_ + "/dosrun.mac", words);
  start("-l");
  step("", {kMainMenu});
  step("E", {"Filename to run"});
  pane_->send_keys("-l dosrun");
  pane_->send_keys("Enter");
  EXPECT_TRUE(TmuxPane::wait_for([&] { return read_file(dir_ + "/proof") == "from the macro\n"; }));
  EXPECT_TRUE(TmuxPane::wait_for([&] { return pane_->format("#{alternate_on}") == "1"; }));
  std::string back = step("", {kMainMenu});
  EXPECT_EQ(back.find("Strike any key"), std::string::npos) << back;
}

// A terminal that cannot show the workbench is named in a message, and the
// program ends with status 1 before it draws anything.
TEST_F(TerminalSession, TerminalsThatCannotShowTheWorkbenchAreRefused) {
  struct Case {
    const char* type;
    const char* message;
  };
  const Case cases[] = {
      {"dumb", "The terminal type \"dumb\" cannot address the cursor"},
      {"corvane-no-such-terminal", "The terminal type \"corvane-no-such-terminal\" is not known here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fresh_pane();
    start("-l", std::string("TERM=") + c.type);
    ASSERT_TRUE(pane_->wait_for_text("status ")) << pane_->capture();
    std::string pane = pane_->capture();
    EXPECT_NE(pane.find(c.message), std::string::npos) << pane;
    EXPECT_NE(pane.find("\nstatus 1\n"), std::string::npos) << pane;
    EXPECT_EQ(pane.find(kMainMenu), std::string::npos) << pane;
    EXPECT_EQ(pane_->format("#{alternate_on}"), "0");
  }
}

// A crash in a dialog gives the terminal back: the normal screen, line mode
// and echo, and the shell sees the signal's status.
TEST_F(TerminalSession, CrashInADialogGivesTheTerminalBack) {
  struct Case {
    const char* name;
    int signal_number;
  };
  const Case cases[] = {{"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh_pane();
    // A sanitizer would report the crash itself and end with status 1.
    start("-l", "ASAN_OPTIONS=handle_segv=0:handle_abort=0");
    step("", {kMainMenu});
    step("O", {" Default options "});
    ASSERT_EQ(pane_->format("#{alternate_on}"), "1");
    kill(program_pid(), c.signal_number);
    const std::string ended = "status " + std::to_string(128 + c.signal_number);
    ASSERT_TRUE(pane_->wait_for_text(ended)) << pane_->capture();
    ASSERT_TRUE(pane_->wait_for_text("icanon")) << pane_->capture();
    std::string pane = pane_->capture();
    EXPECT_TRUE(stty_mode_on(pane, ended, "icanon")) << pane;
    EXPECT_TRUE(stty_mode_on(pane, ended, "echo")) << pane;
    EXPECT_EQ(pane_->format("#{alternate_on}"), "0");
    EXPECT_EQ(pane.find("Default options"), std::string::npos) << pane;
  }
}

// The state letter of a process ('T' stopped), from /proc; 0 when it is gone.
char process_state(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? 0 : stat[paren + 2];
}

// The states of the processes of the workbench's job (from /proc), one letter
// each: those of its process group and of the groups its children lead (a
// command runs in a group of its own); a process that ends while it is read is
// left out.
std::string job_states(pid_t workbench) {
  struct Process {
    char state;
    long parent, group;
  };
  std::map<long, Process> processes;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;  // processes only
    std::string stat;
    try {
      stat = read_file(entry->path().string() + "/stat");
    } catch (const std::exception&) {
      continue;
    }
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) continue;
    std::istringstream fields(stat.substr(paren + 2));
    Process p{};
    if (fields >> p.state >> p.parent >> p.group) processes[std::atol(name.c_str())] = p;
  }
  std::set<long> groups{long(workbench)};
  for (const auto& [pid, p] : processes)
    if (p.parent == workbench) groups.insert(p.group);
  std::string states;
  for (const auto& [pid, p] : processes)
    if (groups.count(p.group)) states += p.state;
  return states;
}

// The screen with any time of day (hh:mm:ss) in it blanked: the status screen's clock may move.
std::vector<std::string> without_clock(std::vector<std::string> lines) {
  static const std::regex kTime("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
  for (std::string& line : lines) line = std::regex_replace(line, kTime, "hh:mm:ss");
  return lines;
}

// Ctrl-Z in an interactive shell, as users have it: the shell's prompt comes
// back on the normal screen with its modes sane, and fg draws the menu, a
// dialog or a graph again as it was. A command running meanwhile stops and
// goes on with the workbench.
TEST_F(TerminalSession, CtrlZStopsAndFgRedrawsTheWholeScreen) {
  pane_->start("cd " + dir_ + " && exec env -i PATH=/usr/bin:/bin HOME=" + dir_ +
               " TERM=xterm-256color LANG=C.UTF-8 'PS1=shell$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(pane_->wait_for_text("shell$")) << pane_->capture();
  pane_->send_keys("-l " + shell_quoted("sh -c 'echo $$ >pid; exec env CORVANE_DISPLAY=terminal " +
                                        std::string(CORVANE_BINARY) + " -l'"));
  pane_->send_keys("Enter");
  step("", {kMainMenu});

  // Stops the workbench; back at the shell, its modes; fg brings `shown` back.
  int stops = 0;
  // The terminal's modes that tmux knows: mouse reports, keypad and cursor keys' modes, the cursor shown.
  const std::string kModes = "#{mouse_any_flag},#{mouse_sgr_flag},#{keypad_flag},#{keypad_cursor_flag},#{cursor_flag}";
  auto stop_and_go_on = [&](const std::vector<std::string>& shown) {
    ++stops;
    const std::string shown_modes = pane_->format(kModes);
    pane_->send_keys("C-z");
    const std::string stopped = "[1]+  Stopped";
    ASSERT_TRUE(TmuxPane::wait_for([&] { return process_state(program_pid()) == 'T'; })) << pane_->capture();
    ASSERT_TRUE(pane_->wait_for_text(stopped)) << pane_->capture();
    EXPECT_EQ(pane_->format("#{alternate_on}"), "0");
    EXPECT_EQ(pane_->format(kModes), "0,0,0,0,1") << "the shell's terminal";
    const std::string marker = "modes " + std::to_string(stops);
    pane_->send_keys("-l " + shell_quoted("clear; echo " + marker + "; stty -a"));
    pane_->send_keys("Enter");
    // The output's marker line (not the command line), and stty's last line after it.
    std::string modes;
    ASSERT_TRUE(TmuxPane::wait_for([&] {
      modes = pane_->capture();
      return modes.find(marker + "\nspeed") != std::string::npos &&
             (stty_mode_on(modes, marker, "echoke") || stty_mode_on(modes, marker, "-echoke"));
    })) << modes;
    for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"})
      EXPECT_TRUE(stty_mode_on(modes, marker, flag)) << flag << " is off:\n" << modes;
    pane_->send_keys("-l fg");
    pane_->send_keys("Enter");
    std::vector<std::string> screen;
    EXPECT_TRUE(TmuxPane::wait_for([&] { return without_clock(screen = pane_->screen()) == without_clock(shown); }))
        << "after fg:\n" << pane_->capture();
    EXPECT_EQ(pane_->format("#{alternate_on}"), "1");
    EXPECT_EQ(pane_->format(kModes), shown_modes) << "the modes after fg (a graph hides the cursor)";
  };

  const std::vector<std::string> menu = pane_->screen();
  stop_and_go_on(menu);
  step("O", {" Default options ", "Nb of points [ 8 - 1024 ]"});
  stop_and_go_on(pane_->screen());
  step("Escape", {kMainMenu});
  step("G S Enter Enter Enter Enter Enter Enter E", {"(Q)uit.", "ZQ Y_scale : R Dual sinus"});
  stop_and_go_on(pane_->screen());
  step("Q Space", {kMainMenu});

  // A command that waits for a file: stopped with the workbench, it goes on after fg.
  step("D", {"DOS : "});
  pane_->send_keys("-l " + shell_quoted("until [ -e go ];do sleep 0.02;done;echo went on"));
  pane_->send_keys("Enter");
  ASSERT_TRUE(TmuxPane::wait_for([&] { return pane_->format("#{alternate_on}") == "0"; }));
  ASSERT_TRUE(TmuxPane::wait_for([&] { return job_states(program_pid()).size() >= 2; }));  // the command runs
  pane_->send_keys("C-z");
  ASSERT_TRUE(pane_->wait_for_text("[1]+  Stopped")) << pane_->capture();
  std::string states;
  EXPECT_TRUE(TmuxPane::wait_for([&] {
    states = job_states(program_pid());
    return states.find_first_not_of('T') == std::string::npos;
  })) << "not all stopped: " << states;
  write_file(dir_ + "/go", "");
  pane_->send_keys("-l fg");
  pane_->send_keys("Enter");
  step("", {"\nwent on\n", "Strike any key to continue ...."});
  step("x", {kMainMenu});
}

}  // namespace

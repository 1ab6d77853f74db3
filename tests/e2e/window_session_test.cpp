// The real program in its SDL window under an Xvfb of its own: keys and the
// mouse from xdotool, screenshots read back from the X server and compared with
// the pictures a headless run of the same keys writes (<png>, the same fonts);
// closing the window in the main menu, in command mode and elsewhere; SIGTERM;
// and the choice of the display when CORVANE_DISPLAY is not set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/png_file.h"
#include "e2e/sound_server.h"
#include "pc/window/window_frame.h"
#include "support/run_program.h"
#include "support/x_display.h"

extern char** environ;

namespace {

const std::string kPlot = "GS<Enter><Enter><Enter><Enter><Enter><Enter>E";
const char* const kPlotKeys[] = {"G", "S", "Return", "Return", "Return", "Return", "Return", "Return", "E"};

bool eventually(const std::function<bool()>& ok, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ok()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class WindowSession : public XDisplayTest {
 protected:
  void SetUp() override {
    XDisplayTest::SetUp();
    if (IsSkipped()) return;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "xdotool is not installed: no keys to type into the window";
    dir_ = make_temp_dir();
    dirs_.push_back(dir_);
    setup_work_dir(dir_);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // The working directories stay after a failure, with their pictures.
    if (!HasFailure())
      for (const std::string& d : dirs_) std::filesystem::remove_all(d);
  }

  // Starts the program in the window (or as `environment` says; an empty value
  // removes the variable), its output kept in files of the working directory.
  void start(const std::vector<std::string>& args, std::map<std::string, std::string> environment = {}) {
    environment.emplace("CORVANE_DISPLAY", "window");
    environment.emplace("CORVANE_TIME", "2026-12-22 13:00:00");
    environment.emplace("SDL_AUDIODRIVER", "dummy");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (!environment.count(name) && name != "CORVANE_KEYS") env.push_back(entry);
    }
    for (const auto& [name, value] : environment)
      if (!value.empty()) env.push_back(name + "=" + value);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      freopen("/dev/null", "r", stdin);
      freopen("out.txt", "w", stdout);
      freopen("err.txt", "w", stderr);
      std::vector<char*> argv{const_cast<char*>(CORVANE_BINARY)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      execve(CORVANE_BINARY, argv.data(), envp.data());
      _exit(127);
    }
    ASSERT_GT(pid_, 0);
  }

  bool window_appears() {
    return eventually([&] { return (window_ = x_.find_window("Corvane")) != 0 && x_.screenshot(window_).width > 0; });
  }

  void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  void keys(const std::vector<std::string>& names) {
    for (const std::string& k : names) xdotool("key --window " + std::to_string(window_) + " " + k);
  }

  // Whether the window shows the picture (the cursor's cell, which blinks, left out).
  bool shows(const pc::Picture& expected, std::string* first, PictureArea skip = {}) {
    const pc::Picture shot = x_.screenshot(window_);
    if (shot.width == 0) return false;
    const pc::window::Placement at = pc::window::place_picture(expected.width, expected.height, shot.width, shot.height);
    return differing_pixels(expected, shot, at.factor, at.x, at.y, first, skip) == 0;
  }

  // The exit status, or -1 when the program is still running after the deadline.
  int exit_status(int seconds = 10) {
    int status = -1;
    const bool ended = eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return -1;
    pid_ = -1;
    return status;
  }

  // What a headless run of `script` shows at each of its <png> items (named 0.png,
  // 1.png, ... in a fresh working directory), with the cell its cursor is in.
  struct Reference {
    pc::Picture picture;
    PictureArea cursor;  // the cell of a text screen's cursor, which blinks in the window
  };
  std::vector<Reference> headless_pictures(const std::string& args, std::string script, int count) {
    const std::string dir = make_temp_dir();
    dirs_.push_back(dir);
    setup_work_dir(dir);
    for (size_t at = script.find("<png"); at != std::string::npos; at = script.find("<png", at + 10))
      script.insert(at, "<dump>");
    const ProgramRun run = run_program(dir, args, script);
    const auto screens = run.screens();
    std::vector<Reference> references(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Reference& r = references[size_t(i)];
      EXPECT_TRUE(pc::read_png(dir + "/" + std::to_string(i) + ".png", &r.picture)) << i;
      int mode = 0, row = 0, column = 0;
      if (size_t(i) < screens.size() &&
          std::sscanf(screens[size_t(i)][0].c_str(), "=== screen mode=%d rows=%*d columns=%*d page=%*d cursor=%d,%d",
                      &mode, &row, &column) == 3 &&
          mode == 3)
        r.cursor = {(column - 1) * 8, (row - 1) * 16, 8, 16};
    }
    return references;
  }

  bool shows(const Reference& r, std::string* first) { return shows(r.picture, first, r.cursor); }

  // Waits for the window to show the reference; on a mismatch the screenshot
  // and the reference are written beside each other in the working directory.
  void expect_shows(const Reference& r, const std::string& what) {
    std::string first;
    if (eventually([&] { return shows(r, &first); })) return;
    const std::string base = dir_ + "/" + what;
    pc::write_png(base + "-ACTUAL.png", x_.screenshot(window_));
    pc::write_png(base + "-EXPECTED.png", r.picture);
    ADD_FAILURE() << what << ": " << first << " (see " << base << "-ACTUAL.png)";
  }

  std::string dir_;
  std::vector<std::string> dirs_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
};

TEST_F(WindowSession, TheStatusScreenAndAGraphLookAsTheirHeadlessPictures) {
  const auto expected = headless_pictures("-l", "<png 0.png>m<png 1.png>" + kPlot + "<png 2.png>Q QY", 3);
  start({"-l"});
  ASSERT_TRUE(window_appears());
  expect_shows(expected[0], "status");
  keys({"m"});
  expect_shows(expected[1], "status-memory-1");
  keys({std::begin(kPlotKeys), std::end(kPlotKeys)});
  expect_shows(expected[2], "graph");
  EXPECT_EQ(x_.screenshot(window_).height, 960) << "640 x 480 at twice its size";
  keys({"Q", "space", "Q", "Y"});
  EXPECT_EQ(exit_status(), 0);
}

TEST_F(WindowSession, TheMousePointsTheGraphsCursor) {
  // Headless, <mouse> gives the driver a mouse; the window has one of its own.
  // <ticks 1> lets the cursor's loop look at the pointer once, as the window's does unasked.
  const auto expected =
      headless_pictures("-l", kPlot + "C<ticks 1><png 0.png><mouse 328 248 1><mouse 328 248 0><ticks 1><png 1.png>"
                              "<mouse 328 248 2><mouse 328 248 0><ticks 1><png 2.png>", 3);
  start({"-l"});
  ASSERT_TRUE(window_appears());
  keys({std::begin(kPlotKeys), std::end(kPlotKeys)});
  keys({"C"});
  expect_shows(expected[0], "mouse-prompt");
  const std::string w = std::to_string(window_);
  xdotool("mousemove --window " + w + " " + std::to_string(2 * 328 + 1) + " " + std::to_string(2 * 248 + 1));
  xdotool("click 1");
  expect_shows(expected[1], "mouse-readout");
  xdotool("click 3");  // the right button leaves the cursor: the graphic menu again
  expect_shows(expected[2], "mouse-right-click");
}

TEST_F(WindowSession, ZoomCornersAndTheCursorScreensLinesFollowTheClicks) {
  // Two corners clicked (the pointer moved to the second before its click, so
  // that both runs show its readout), the zoomed graph drawn; then the cursor
  // screen (E) with its left line placed by a left click and measured. Each
  // prompt places the pointer itself (the zoom's corners at the centre, the
  // cursor screen on its lines' bottom row), so the hand waits for the prompt
  // before it moves: a move made before would be undone by that placing.
  const auto expected = headless_pictures(
      "-l", kPlot + "Z<ticks 1><png 0.png><mouse 200 300 1><mouse 200 300 0><ticks 1><png 1.png>"
                    "<mouse 450 120 0><ticks 1><png 2.png><mouse 450 120 1><mouse 450 120 0><ticks 1><png 3.png>"
                    "E<ticks 1><png 4.png><mouse 300 400 0><ticks 1><mouse 300 400 1><mouse 300 400 0><ticks 1>"
                    "<png 5.png>", 6);
  start({"-l"});
  ASSERT_TRUE(window_appears());
  keys({std::begin(kPlotKeys), std::end(kPlotKeys)});
  keys({"Z"});
  expect_shows(expected[0], "zoom-first-corner");
  const std::string w = std::to_string(window_);
  auto move_to = [&](int x, int y) {
    xdotool("mousemove --window " + w + " " + std::to_string(2 * x + 1) + " " + std::to_string(2 * y + 1));
  };
  move_to(200, 300);
  xdotool("click 1");
  expect_shows(expected[1], "zoom-second-corner-prompt");
  move_to(450, 120);
  expect_shows(expected[2], "zoom-second-corner");
  xdotool("click 1");
  expect_shows(expected[3], "zoomed");
  keys({"E"});
  expect_shows(expected[4], "cursor-screen");
  move_to(300, 400);  // the cursor screen holds the pointer on the lines' bottom row
  xdotool("click 1");
  expect_shows(expected[5], "cursor-screen-click");
}

TEST_F(WindowSession, NoMouseSwitchLeavesTheKeyboardCursor) {
  const auto expected = headless_pictures("-lm", kPlot + "C<png 0.png>", 1);
  start({"-lm"});
  ASSERT_TRUE(window_appears());
  keys({std::begin(kPlotKeys), std::end(kPlotKeys)});
  keys({"C"});
  expect_shows(expected[0], "keyboard-prompt");
}

TEST_F(WindowSession, ClosingTheWindowAsksTheExitQuestionFromTheMenusAndBeepsElsewhere) {
  const auto expected = headless_pictures("-l", "G<png 0.png> Q<png 1.png>NCQPR<png 2.png>Y", 3);
  start({"-l"});
  ASSERT_TRUE(window_appears());
  keys({"G"});
  x_.close_window(window_);  // in a submenu: a beep, nothing else
  expect_shows(expected[0], "close-in-submenu");
  keys({"space"});
  x_.close_window(window_);  // the main menu: Q
  expect_shows(expected[1], "close-in-main-menu");
  keys({"N", "C"});
  x_.close_window(window_);  // command mode: the exit command
  expect_shows(expected[2], "close-in-command-mode");
  keys({"Y"});
  EXPECT_EQ(exit_status(), 0);
}

// An error box raised while a graph is shown stands over the graph, and A
// brings the graph back whole: the window shows what the headless pictures do.
TEST_F(WindowSession, AnErrorBoxOverAGraphIsShownAndAnsweredThere) {
  const std::string six = "<Enter><Enter><Enter><Enter><Enter><Enter>";
  const auto expected =
      headless_pictures("-l", "CGSM" + six + "SAMGSM" + six + "CCPDA PAM<png 0.png>A<png 1.png>", 2);
  start({"-l"});
  ASSERT_TRUE(window_appears());
  const std::vector<std::string> six_keys(6, "Return");
  keys({"C", "G", "S", "M"});
  keys(six_keys);
  keys({"S", "A", "M", "G", "S", "M"});
  keys(six_keys);
  keys({"C", "C", "P", "D", "A", "space", "P", "A", "M"});
  expect_shows(expected[0], "error-box-over-graph");
  keys({"Q", "Escape", "space"});  // only A answers the box
  expect_shows(expected[0], "error-box-keeps-other-keys");
  keys({"A"});
  expect_shows(expected[1], "graph-after-the-box");
}

TEST_F(WindowSession, SigtermEndsTheProgram) {
  start({"-l"});
  ASSERT_TRUE(window_appears());
  kill(pid_, SIGTERM);
  const int status = exit_status();
  ASSERT_NE(status, -1) << "still running";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// A sound server with a capture device and nothing to play on (no sink), as a
// lab machine recording from a line input may run: the window opens with SDL
// free to choose its own sound driver, its speaker silent, and a tone (closing
// the window in a submenu beeps) harms nothing.
TEST_F(WindowSession, ASoundServerWithNothingToPlayOnLeavesTheWindowWorkingAndSilent) {
  const auto expected = headless_pictures("-l", "G<png 0.png> Q<png 1.png>Y", 2);
  SoundServer server(SoundServer::Feed::kNothing);
  ASSERT_TRUE(server.ready()) << "the sound server did not start";
  start({"-l"}, {{"SDL_AUDIODRIVER", ""}, {"XDG_RUNTIME_DIR", server.directory()}, {"HOME", server.directory()}});
  ASSERT_TRUE(window_appears()) << read_file(dir_ + "/err.txt");
  // Each step waits for its picture, so that no key reaches a window on its way out.
  keys({"G"});
  x_.close_window(window_);
  expect_shows(expected[0], "close-in-submenu");
  keys({"space", "Q"});
  expect_shows(expected[1], "exit-question");
  // The window may be gone before xdotool sends the key's release.
  (void)!std::system(("xdotool key --window " + std::to_string(window_) + " Y >/dev/null 2>&1").c_str());
  EXPECT_EQ(exit_status(), 0) << read_file(dir_ + "/err.txt");
}

TEST_F(WindowSession, WithoutCorvaneDisplayAWindowOpensWhenNoKeyScriptIsNamed) {
  start({"-l"}, {{"CORVANE_DISPLAY", ""}});
  EXPECT_TRUE(window_appears()) << "standard input is no terminal and a display is there";
  kill(pid_, SIGTERM);
  exit_status();

  // A key script named: headless, whatever the display.
  write_file(dir_ + "/keys.txt", "QY");
  start({"-l"}, {{"CORVANE_DISPLAY", ""}, {"CORVANE_KEYS", dir_ + "/keys.txt"}});
  EXPECT_EQ(exit_status(), 0);
  EXPECT_NE(read_file(dir_ + "/out.txt").find("=== screen"), std::string::npos);

  // No display named: headless, its key script (empty) read from standard input.
  start({"-l"}, {{"CORVANE_DISPLAY", ""}, {"DISPLAY", ""}});
  const int status = exit_status();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_NE(read_file(dir_ + "/out.txt").find("=== screen"), std::string::npos);
}

}  // namespace

namespace {

TEST(WindowWithoutDisplay, AskingForTheWindowWhereNoneOpensEndsWithAMessage) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  const std::string out = run_command("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY CORVANE_DISPLAY=window " +
                                      CORVANE_BINARY + " -l </dev/null 2>&1; echo status $?");
  EXPECT_NE(out.find("no window can be opened; run with CORVANE_DISPLAY=headless or terminal."), std::string::npos)
      << out;
  EXPECT_NE(out.find("status 1"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

// Without a display SDL is not started at all: the program's own line is all
// the user reads (no complaint of SDL's about XDG_RUNTIME_DIR).
TEST(WindowWithoutDisplay, OnlyTheProgramsOwnMessageIsWritten) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  const std::string out = run_command("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR "
                                      "-u SDL_VIDEODRIVER CORVANE_DISPLAY=window " + CORVANE_BINARY +
                                      " -l </dev/null 2>&1; echo status $?");
  EXPECT_EQ(out, "corvane: no window can be opened; run with CORVANE_DISPLAY=headless or terminal.\nstatus 1\n");
  std::filesystem::remove_all(dir);
}

// A display named but not there (an empty name, a server that is gone, as a
// stale DISPLAY of an old session has it) is no display either: whether the
// window is asked for or the default choice looks for one, nothing but the
// program's own lines reaches the user.
TEST(WindowWithoutDisplay, ADisplayNamedButNotThereGivesOnlyTheProgramsLines) {
  // A display number no server listens on.
  int unused = 1999;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(++unused))) {
  }
  const std::string gone = "DISPLAY=:" + std::to_string(unused);
  const std::string none = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u CORVANE_KEYS ";
  struct Case {
    std::string environment;
    const char* keys;    // on standard input
    std::string output;  // standard output and error, then the status
  };
  const std::string refused = "corvane: no window can be opened; run with CORVANE_DISPLAY=headless or terminal.\n";
  const Case cases[] = {
      {"DISPLAY= CORVANE_DISPLAY=window", "", refused + "status 1\n"},
      {"DISPLAY= WAYLAND_DISPLAY= CORVANE_DISPLAY=window", "", refused + "status 1\n"},
      {gone + " CORVANE_DISPLAY=window", "", ""},
      {"DISPLAY= ", "QY", ""},
      {gone, "QY", ""},
  };
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  // Where SDL starts, the sanitizer builds' leak checker leaves SDL's libraries alone.
  write_file(dir + "/leaks.txt", kLeaksNotOurs);
  const std::string leaks = "LSAN_OPTIONS=print_suppressions=0:suppressions=" + dir + "/leaks.txt ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    // The default choice goes headless: its dumps go to a file, its errors stay.
    const std::string out = run_command("cd " + dir + " && printf '" + c.keys + "' | " + none + leaks +
                                        c.environment + " " + CORVANE_BINARY + " -l 2>&1 >screens.txt; echo status $?");
    if (!c.output.empty()) {
      EXPECT_EQ(out, c.output);
    } else if (*c.keys) {
      EXPECT_EQ(out, "status 0\n") << "headless, with nothing on standard error";
      EXPECT_NE(read_file(dir + "/screens.txt").find("You quit now ZQ. Bye !"), std::string::npos);
    } else {
      // The reason may be the program's own line before its last one.
      EXPECT_TRUE(out.size() > refused.size() + 9 &&
                  out.compare(out.size() - refused.size() - 9, std::string::npos, refused + "status 1\n") == 0)
          << out;
      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.rfind("corvane: ", 0) == 0 || line == "status 1") << line;
    }
    }
  std::filesystem::remove_all(dir);
}

// A display named but empty counts as none; one that nobody serves (a stale
// DISPLAY, a Wayland name without XDG_RUNTIME_DIR) is said in the program's
// own words: SDL tries no other driver that would complain.
TEST(WindowWithoutDisplay, ADisplayThatDoesNotAnswerIsToldInTheProgramsOwnWords) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  int unserved = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(unserved))) ++unserved;
  const std::string last = "corvane: no window can be opened; run with CORVANE_DISPLAY=headless or terminal.";
  // SDL's D-Bus buffer, kept until an exit that SDL leaves to the program, is
  // no leak of ours (in the sanitizer builds).
  write_file(dir + "/leaks.supp", "leak:libdbus-1.so\n");
  struct Case {
    std::string variables;
    bool one_line;  // nothing named: the last line alone
  };
  for (const Case& c : {Case{"DISPLAY= WAYLAND_DISPLAY=", true}, Case{"DISPLAY=:" + std::to_string(unserved), false},
                        Case{"WAYLAND_DISPLAY=corvane-nowhere", true},
                        Case{"DISPLAY=:" + std::to_string(unserved) + " WAYLAND_DISPLAY=corvane-nowhere", false}}) {
    SCOPED_TRACE(c.variables);
    const std::string out =
        run_command("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER " +
                    c.variables + " LSAN_OPTIONS=suppressions=leaks.supp:print_suppressions=0 CORVANE_DISPLAY=window " + CORVANE_BINARY +
                    " -l </dev/null 2>&1; echo status $?");
    ASSERT_GE(out.size(), last.size() + 10);
    EXPECT_EQ(out.substr(out.size() - last.size() - 10), last + "\nstatus 1\n") << out;
    if (c.one_line) {
      EXPECT_EQ(out, last + "\nstatus 1\n");
    }
    // Every line before the status is the program's.
    const std::string lines = out.substr(0, out.size() - 9);
    for (size_t start = 0; start < lines.size(); start = lines.find('\n', start) + 1)
      EXPECT_EQ(lines.compare(start, 9, "corvane: "), 0) << lines.substr(start);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// The workbench as installed: the build's install rules put into a DESTDIR
// tree of its own, and the installed programs run from an empty directory far
// from the source and build trees, found on the PATH: the files where the
// system looks for them, a first start without settings, corvane-setup, the
// installed help, --help and --version, the manual pages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

const char* const kPrograms[] = {"corvane",       "corvane-setup", "corvane-macro",
                                 "corvane-convert", "corvane-pm97", "corvane-helpc"};

bool is_executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool have_command(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Every name in `dir` but . and .. (the files a run left behind).
std::string listing(const std::string& dir) { return run_command("ls -A '" + dir + "'"); }

class InstalledProgram : public testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir();
    const std::string install = std::string("DESTDIR='") + root_ + "/dest' '" + CORVANE_CMAKE +
                                "' --install '" + CORVANE_BUILD_DIR + "' --prefix /usr >'" + root_ +
                                "/install.log' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << read_file(root_ + "/install.log");
    usr_ = root_ + "/dest/usr";
    work_ = root_ + "/work";
    ASSERT_EQ(mkdir(work_.c_str(), 0700), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  // Runs `command` in the working directory with the installed bin/ first on
  // the PATH, headless, with `keys` as the key script; its output is kept
  // outside the working directory.
  ProgramRun run(const std::string& command, const std::string& keys = "") {
    write_file(root_ + "/keys.txt", keys);
    const std::string line = "cd '" + work_ + "' && env PATH='" + usr_ + "/bin':\"$PATH\" "
                             "CORVANE_DISPLAY=headless CORVANE_KEYS='" + root_ + "/keys.txt' "
                             "CORVANE_TIME='2026-12-22 13:00:00' " + command + " >'" + root_ +
                             "/out.txt' 2>'" + root_ + "/err.txt' </dev/null";
    const int raw = std::system(line.c_str());
    ProgramRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.output = read_file(root_ + "/out.txt");
    result.errors = read_file(root_ + "/err.txt");
    return result;
  }

  std::string root_, usr_, work_;
};

TEST_F(InstalledProgram, PutsEveryFileWhereTheSystemLooksForIt) {
  for (const char* program : kPrograms) {
    EXPECT_TRUE(is_executable(usr_ + "/bin/" + program)) << program;
    EXPECT_FALSE(read_file(usr_ + "/share/man/man1/" + program + ".1").empty()) << program;
  }
  for (const char* file : {"share/corvane/zq.hlp", "share/corvane/zq.hl2",
                           "share/applications/corvane.desktop",
                           "share/icons/hicolor/scalable/apps/corvane.svg",
                           "share/doc/corvane/README.md", "share/doc/corvane/copyright",
                           "share/doc/corvane/examples/fourier_batch.txt"})
    EXPECT_FALSE(read_file(usr_ + "/" + file).empty()) << file;
  // The user task to try, where corvane-setup points the user-task path.
  EXPECT_TRUE(is_executable(usr_ + "/lib/corvane/cxrevers.exe"));
  // The examples keep their scripts runnable.
  EXPECT_TRUE(is_executable(usr_ + "/share/doc/corvane/examples/fourier_batch.sh"));
  const std::string desktop = read_file(usr_ + "/share/applications/corvane.desktop");
  EXPECT_NE(desktop.find("\nExec=env CORVANE_DISPLAY=window corvane\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nTerminal=false\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=corvane\n"), std::string::npos) << desktop;
  if (have_command("desktop-file-validate")) {
    ProgramRun valid = run("desktop-file-validate '" + usr_ + "/share/applications/corvane.desktop'");
    EXPECT_EQ(valid.status, 0) << valid.output << valid.errors;
    EXPECT_EQ(valid.output + valid.errors, "");
  }
}

TEST_F(InstalledProgram, AFirstStartWithoutSettingsShowsError22AndTellsHowToMakeThem) {
  // H in the error box opens the page of error 22 from the installed help.
  ProgramRun start = run("corvane", "h<dump>qa");
  EXPECT_EQ(start.status, 1);
  EXPECT_NE(start.output.find("\"File 'SYSPAR.FFT' not found !\""), std::string::npos) << start.output;
  EXPECT_NE(start.output.find("\n    corvane-setup .\n"), std::string::npos) << start.output;
  EXPECT_NE(start.output.find("You quit now ZQ . Bye !"), std::string::npos);
  // After the last screen, standard error says how to make the settings file.
  EXPECT_EQ(start.errors,
            "corvane: no settings file SYSPAR.FFT in this directory. To write one with the\n"
            "default settings, run:  corvane-setup .\n");
  EXPECT_EQ(listing(work_), "zqerror.log\n");
  // A name that is no file must be moved away first.
  ASSERT_EQ(mkdir((work_ + "/SYSPAR.FFT").c_str(), 0700), 0);
  ProgramRun blocked = run("corvane -l", "a");
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.errors.find("SYSPAR.FFT in this directory is no readable file. Move it away"),
            std::string::npos) << blocked.errors;
}

TEST_F(InstalledProgram, SetUpThenStartsWithTheInstalledHelpAndQuits) {
  ProgramRun setup = run("corvane-setup .");
  ASSERT_EQ(setup.status, 0) << setup.errors;
  // The tree's share/corvane/ is longer than the help path's 19 characters:
  // the path stays empty and the program finds the installed files itself.
  EXPECT_NE(setup.output.find("help path left empty (" + usr_ + "/share/corvane/ is longer"),
            std::string::npos) << setup.output;
  // The same for the tasks installed with the workbench (/usr/lib/corvane/ fits).
  EXPECT_NE(setup.output.find("user-task path left empty (" + usr_ + "/lib/corvane/ is longer"),
            std::string::npos) << setup.output;
  EXPECT_EQ(read_file(work_ + "/SYSPAR.FFT").size(), 746u);

  ProgramRun session = run("corvane -l", "h<dump>qQY");
  EXPECT_EQ(session.status, 0) << session.errors;
  auto screens = session.screens();
  ASSERT_GE(screens.size(), 1u);
  EXPECT_EQ(screens[0][1], "MAIN MENU");  // the help page of the main menu
  EXPECT_NE(screens[0][3].find("f(I)les..         signal files"), std::string::npos);
  EXPECT_EQ(session.last_screen().back(), "You quit now ZQ. Bye !");
  EXPECT_EQ(session.errors, "");
}

TEST_F(InstalledProgram, EveryProgramAnswersHelpAndVersionWithoutWritingAFile) {
  for (const char* program : kPrograms) {
    const std::string name = program;
    ProgramRun help = run(name + " --help");
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.output.rfind("Usage: " + name + " ", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("--version"), std::string::npos) << name;
    EXPECT_NE(help.output.find("nvironment"), std::string::npos) << name;
    EXPECT_NE(help.output.find("Exit status"), std::string::npos) << name;
    EXPECT_EQ(help.errors, "") << name;
    // Every line fits a terminal of 80 columns.
    std::istringstream lines(help.output);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << name << ": " << line;
    ProgramRun version = run(name + " --version");
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.output, name + " (Corvane, the Wavedesk) 3.22\n");
    EXPECT_EQ(version.errors, "") << name;
  }
  // The workbench takes only the two exact words; anything like them is a switch.
  for (const char* word : {"-help", "--helpme", "-version"}) {
    ProgramRun refused = run(std::string("corvane ") + word);
    EXPECT_EQ(refused.status, 1) << word;
    EXPECT_EQ(refused.output, "\n\aError : invalid command line switch\nValid switches are : -m, -x -l\n")
        << word;
  }
  EXPECT_EQ(listing(work_), "");
}

TEST_F(InstalledProgram, TheManualPagesRenderWithoutAWarningAndNameThemselves) {
  if (!have_command("man") || !have_command("lexgrog")) GTEST_SKIP() << "man-db is not installed";
  for (const char* program : kPrograms) {
    const std::string page = usr_ + "/share/man/man1/" + program + ".1";
    ProgramRun rendered = run("env MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l '" + page + "'");
    EXPECT_EQ(rendered.status, 0) << program;
    EXPECT_EQ(rendered.errors, "") << program;
    EXPECT_NE(rendered.output.find("NAME"), std::string::npos) << program;
    EXPECT_NE(rendered.output.find("EXIT STATUS"), std::string::npos) << program;
    // No name is cut at a line end by hyphenation ("/usr/share/cor-" "vane/"):
    // where the terminal shows UTF-8, man marks such a cut with U+2010.
    const std::string utf8 = run("env LANG=C.UTF-8 MANWIDTH=80 man -l '" + page + "'").output;
    EXPECT_EQ(utf8.find("\u2010\n"), std::string::npos) << program << ":\n" << utf8;
    ProgramRun name = run("lexgrog '" + page + "'");
    EXPECT_EQ(name.status, 0) << program;
    EXPECT_NE(name.output.find(": \"" + std::string(program) + " - "), std::string::npos) << name.output;
  }
  // The directories corvane-setup writes into the settings are named where a
  // user looks for them: its own page, and the files of the workbench's.
  const struct {
    const char* program;
    std::vector<std::string> names;
  } kNamed[] = {{"corvane-setup", {"/usr/share/corvane/", "/usr/lib/corvane/"}},
                {"corvane", {"/usr/share/corvane/", "/usr/lib/corvane/cxrevers.exe"}}};
  for (const auto& page : kNamed) {
    const std::string text =
        run("env MANWIDTH=80 man -l '" + usr_ + "/share/man/man1/" + page.program + ".1'").output;
    for (const std::string& name : page.names)
      EXPECT_NE(text.find(name), std::string::npos) << page.program << " lacks " << name << ":\n" << text;
  }
}

// In a terminal the advice comes after the terminal is given back: on the
// shell's own screen, after the alternate screen is left.
TEST_F(InstalledProgram, InATerminalTheAdviceFollowsTheRestoredScreen) {
  if (TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.start("cd '" + work_ + "' && PATH='" + usr_ + "/bin':\"$PATH\" CORVANE_DISPLAY=terminal corvane; "
             "echo \"status $?\"; exec sleep 600");
  ASSERT_TRUE(pane.wait_for_text(" Code : #22")) << pane.capture();
  EXPECT_EQ(pane.format("#{alternate_on}"), "1");
  pane.send_keys("h");
  ASSERT_TRUE(pane.wait_for_text("    corvane-setup .")) << pane.capture();
  pane.send_keys("q");
  ASSERT_TRUE(pane.wait_for_text(" (A)cknowledge  or  (H)elp ")) << pane.capture();
  pane.send_keys("a");
  ASSERT_TRUE(pane.wait_for_history_text("status 1")) << pane.history();
  EXPECT_EQ(pane.format("#{alternate_on}"), "0");
  const std::string shell = pane.history();
  const size_t advice = shell.find("default settings, run:  corvane-setup .");
  ASSERT_NE(advice, std::string::npos) << shell;
  EXPECT_LT(advice, shell.find("status 1")) << shell;
}

}  // namespace

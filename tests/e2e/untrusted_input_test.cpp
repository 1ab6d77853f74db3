// End to end with inputs and limits that must not take the program down or
// mislead it: a settings file that is no regular file, a huge signal file
// without line feeds under a memory limit, saves under a file-size limit, and
// malformed numbers in the key script, a key script that cannot be read, and a
// huge help page without line feeds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

// A run of the real program in `dir` whose shell first applies `limits` (such
// as "ulimit -f 0"); its output goes through a pipe, which no limit stops.
ProgramRun run_limited(const std::string& dir, const std::string& limits, const std::string& keys) {
  write_file(dir + "/keys.txt", keys);
  write_file(dir + "/run.sh", "cd '" + dir + "' && (" + limits +
                                  " && CORVANE_DISPLAY=headless CORVANE_KEYS=keys.txt "
                                  "CORVANE_TIME='2026-12-22 13:00:00' exec " + CORVANE_BINARY +
                                  " -l </dev/null 2>stderr.txt) | cat >stdout.txt; exit ${PIPESTATUS[0]}\n");
  ProgramRun run;
  const int raw = std::system(("bash '" + dir + "/run.sh'").c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.output = read_file(dir + "/stdout.txt");
  run.errors = read_file(dir + "/stderr.txt");
  return run;
}

// Names in the directory other than the ones a run always leaves.
std::string stray_files(const std::string& dir) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name != "SYSPAR.FFT" && name != "zq.hlp" && name != "zq.hl2" && name != "zqerror.log" &&
        name != "keys.txt" && name != "stdout.txt" && name != "stderr.txt" && name != "run.sh" &&
        name != "OLD.ffd")
      names += name + " ";
  }
  return names;
}

// The index of the first row of a dumped screen holding `text`, or -1.
int row_with(const std::vector<std::string>& screen, const std::string& text) {
  for (size_t i = 0; i < screen.size(); ++i)
    if (screen[i].find(text) != std::string::npos) return int(i);
  return -1;
}

class UntrustedInput : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
};

TEST_F(UntrustedInput, ASettingsFileThatIsNoRegularFileEndsTheStartAfterError22) {
  const std::string settings = dir_ + "/SYSPAR.FFT";
  const std::string kept = read_file(settings);
  ASSERT_EQ(std::rename(settings.c_str(), (dir_ + "/saved.fft").c_str()), 0);
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    bool (*still)(const std::string& path);
  };
  const Case cases[] = {
      {"directory", [](const std::string& p) { mkdir(p.c_str(), 0700); },
       [](const std::string& p) { return std::filesystem::is_directory(p) && std::filesystem::is_empty(p); }},
      {"fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
       [](const std::string& p) { return std::filesystem::is_fifo(p); }},
      {"device", [](const std::string& p) { (void)!symlink("/dev/null", p.c_str()); },
       [](const std::string& p) { return std::filesystem::is_character_file(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(settings);
    ProgramRun run = run_program(dir_, "-l", "<dump>a");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(" Code : #22"), std::string::npos) << run.output;
    EXPECT_TRUE(c.still(settings));
    std::filesystem::remove(settings);
  }
  // A link to a regular file is a settings file.
  ASSERT_EQ(symlink("saved.fft", settings.c_str()), 0);
  ProgramRun run = run_program(dir_, "-l", "QY");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("#22"), std::string::npos);
  EXPECT_EQ(read_file(settings).size(), kept.size());
}

TEST_F(UntrustedInput, AHugeFileWithoutLineFeedsIsRefusedWithError26UnderAMemoryLimit) {
  write_file(dir_ + "/BIG.ffd", "");
  std::filesystem::resize_file(dir_ + "/BIG.ffd", std::uintmax_t{600} << 20);
  // AddressSanitizer reserves far more address space than any such limit.
#if defined(__SANITIZE_ADDRESS__)
  const std::string limits = "true";
#else
  const std::string limits = "ulimit -v 200000";
#endif
  ProgramRun run = run_limited(dir_, limits, "IL0BIG<Enter><dump>a QY");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find(" Code : #26"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("I/O Error with file 'BIG.ffd' !"), std::string::npos);
}

// A help page whose second line has no line feed for 600 MB: the page shows
// its title and the viewer goes on, instead of reading the line whole.
TEST_F(UntrustedInput, AHelpPageWithoutLineFeedsIsShownUnderAMemoryLimit) {
  const std::string help = dir_ + "/zq.hlp";
  const std::string pages = read_file(help);
  const size_t title = pages.find("MAIN MENU\n");
  ASSERT_NE(title, std::string::npos);
  write_file(help, pages.substr(0, title) + "MAIN MENU\n");
  std::filesystem::resize_file(help, std::uintmax_t{600} << 20);
#if defined(__SANITIZE_ADDRESS__)
  const std::string limits = "true";
#else
  const std::string limits = "ulimit -v 200000";
#endif
  ProgramRun run = run_limited(dir_, limits, "H<dump>Q QY");
  EXPECT_EQ(run.status, 0) << run.errors;
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 1u) << run.output;
  EXPECT_EQ(row_with(screens[0], "MAIN MENU"), 1) << run.output;
  EXPECT_EQ(row_with(screens[0], "Select help : (T)opic"), 25) << run.output;
}

TEST_F(UntrustedInput, AFileSizeLimitFailsTheSaveWithItsErrorAndLeavesNoTemporaryFile) {
  write_file(dir_ + "/OLD.ffd", "old");
  const std::string generate = "GS<Enter><Enter><Enter><Enter><Enter><Enter> ";
  // A limit of 2 KiB: a 512-point file cannot be written, the settings and the log can.
  ProgramRun run = run_limited(dir_, "ulimit -f 2",
                               generate + "IS0OLD<Enter>Ydesc<Enter><dump>a IA0OLD<Enter>Ydesc<Enter><dump>a QY");
  EXPECT_EQ(run.status, 0) << run.errors;
  auto screens = run.screens();
  ASSERT_EQ(screens.size(), 3u) << run.output;
  for (size_t i = 0; i < 2; ++i) {
    const int code = row_with(screens[i], " Code : #26");
    EXPECT_GT(code, 0) << run.output;
    EXPECT_EQ(row_with(screens[i], "I/O Error with file 'OLD.ffd' !"), code + 1) << run.output;
    EXPECT_EQ(row_with(screens[i], "zqerror.log"), -1);
  }
  EXPECT_EQ(read_file(dir_ + "/OLD.ffd"), "old");
  EXPECT_EQ(stray_files(dir_), "");
  EXPECT_NE(read_file(dir_ + "/zqerror.log").find("I/O Error with file 'OLD.ffd' !"), std::string::npos);

  // No byte may be written: the log cannot record the error, which the box
  // says once, and the settings cannot be saved at the end (error 24, status 1).
  const std::string kept = read_file(dir_ + "/SYSPAR.FFT");
  std::filesystem::remove(dir_ + "/zqerror.log");
  run = run_limited(dir_, "ulimit -f 0", generate + "IS0NEW<Enter>desc<Enter><dump>a QY<dump>a");
  EXPECT_EQ(run.status, 1) << run.errors;
  screens = run.screens();
  ASSERT_GE(screens.size(), 2u) << run.output;
  const int code = row_with(screens[0], " Code : #26");
  EXPECT_GT(code, 0) << run.output;
  EXPECT_EQ(row_with(screens[0], "I/O Error with file 'NEW.ffd' !"), code + 1);
  EXPECT_EQ(row_with(screens[0], " zqerror.log cannot be written"), code + 2) << run.output;
  EXPECT_GT(row_with(screens[1], " Code : #24"), 0) << run.output;
  EXPECT_EQ(row_with(screens[1], "zqerror.log"), -1) << "told once";
  EXPECT_EQ(read_file(dir_ + "/SYSPAR.FFT"), kept);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/NEW.ffd"));
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/zqerror.log"), 0u);
  EXPECT_EQ(stray_files(dir_), "");
}

TEST_F(UntrustedInput, MalformedNumbersInTheKeyScriptAreRefusedWithStatus2) {
  for (const char* bad : {"<ticks 4294967296>", "<ticks >", "<ticks 1573041>", "<ticks -1>",
                          "<ticks 1e3>", "<0x12345>", "<0x>", "<0x0x1>", "<0x+1>"}) {
    SCOPED_TRACE(bad);
    ProgramRun run = run_program(dir_, "-l", std::string(bad) + "QY");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("key script"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  // The largest count, one whole day, is taken.
  ProgramRun run = run_program(dir_, "-l", "<ticks 1573040>QY");
  EXPECT_EQ(run.status, 0) << run.errors;
}

// A key script that cannot be read (a directory, by name or as standard input)
// ends the run with status 2 and a message, as a malformed one does.
TEST_F(UntrustedInput, AKeyScriptThatCannotBeReadIsRefusedWithStatus2) {
  struct Case {
    const char* what;
    std::string source;  // the environment and the redirection of the run
  } cases[] = {
      {"a directory by name", "CORVANE_KEYS=. " + std::string(CORVANE_BINARY) + " -l </dev/null"},
      {"a directory as standard input", std::string(CORVANE_BINARY) + " -l <."},
      {"no such file", "CORVANE_KEYS=nowhere.txt " + std::string(CORVANE_BINARY) + " -l </dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = run_command("cd '" + dir_ + "' && env CORVANE_DISPLAY=headless " + c.source +
                                        " 2>stderr.txt; echo \"status $?\"");
    EXPECT_EQ(out, "status 2\n");
    EXPECT_NE(read_file(dir_ + "/stderr.txt").find("cannot read the key script"), std::string::npos)
        << read_file(dir_ + "/stderr.txt");
  }
}

}  // namespace

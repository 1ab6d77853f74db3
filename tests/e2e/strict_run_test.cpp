// Strict headless runs (CORVANE_ON_ERROR=exit): the first error box ends the run
// with status 4, its lines on standard error, its last dump showing the box and
// the error logged; the two errors that end the program anyway keep status 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/run_program.h"

namespace {

// The rows of a screen dump that hold `text`.
bool shows(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// Each run in a fresh working directory, after an optional shell command there.
class StrictRun : public testing::Test {
 protected:
  void TearDown() override { unsetenv("CORVANE_ON_ERROR"); }
  ProgramRun run(const char* on_error, const std::string& keys, const std::string& prepare = "") {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    if (!prepare.empty()) run_command("cd '" + dir_ + "' && " + prepare);
    if (on_error) setenv("CORVANE_ON_ERROR", on_error, 1);
    else unsetenv("CORVANE_ON_ERROR");
    return run_program(dir_, "-x", keys);
  }
  std::string dir_;
};

// Generate and save, load a file that is not there, then save again and quit.
const std::string kBatchWithAFailingStep =
    "GSM<Enter><Enter><Enter><Enter><Enter><Enter>SSB0FIRST<Enter><Enter>"
    "LSM0NOFILE<Enter>"
    "SSB0SECOND<Enter><Enter>QPRY";

TEST_F(StrictRun, TheFirstErrorBoxEndsTheRunWithStatus4) {
  ProgramRun strict = run("exit", kBatchWithAFailingStep);
  EXPECT_EQ(strict.status, 4);
  EXPECT_EQ(strict.errors, "corvane: error #18\nOpen 'NOFILE.ffd' error.\n");
  EXPECT_TRUE(shows(strict.last_screen(), " Code : #18"));
  EXPECT_TRUE(shows(strict.last_screen(), " Open 'NOFILE.ffd' error."));
  EXPECT_NE(read_file(dir_ + "/zqerror.log").find("\nOpen 'NOFILE.ffd' error.\n"), std::string::npos);
  EXPECT_FALSE(read_file(dir_ + "/FIRST.ffd").empty());
  EXPECT_TRUE(read_file(dir_ + "/SECOND.ffd").empty());  // nothing after the error ran

  // Without it the keys after the error go into the box, which takes none of
  // them, and the run ends when the script is used up.
  ProgramRun typing_on = run(nullptr, kBatchWithAFailingStep);
  EXPECT_EQ(typing_on.status, 3);
  EXPECT_EQ(typing_on.errors, "");
  EXPECT_TRUE(read_file(dir_ + "/SECOND.ffd").empty());

  // Any other value leaves the run as it was.
  EXPECT_EQ(run("wait", kBatchWithAFailingStep).status, 3);
  // A run without an error is not touched.
  ProgramRun clean = run("exit", "GSM<Enter><Enter><Enter><Enter><Enter><Enter>QPRY");
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.errors, "");
}

TEST_F(StrictRun, TheErrorsThatEndTheProgramAnywayKeepStatus1) {
  struct Case {
    const char* what;
    const char* prepare;  // a shell command run in the directory first
    const char* keys;
    const char* errors;
  } cases[] = {
      // The box's lines, then, as after every start without settings, how to make them.
      {"no settings file at start", "rm SYSPAR.FFT", "QPRY",
       "corvane: error #22\nFile 'SYSPAR.FFT' not found !\nExecution not possible !\n"
       " Running session aborted !\n"
       "corvane: no settings file SYSPAR.FFT in this directory. To write one with the\n"
       "default settings, run:  corvane-setup .\n"},
      // A directory in its place: the save at exit cannot be renamed over it.
      {"settings not saved at exit", "", "SMEDrm SYSPAR.FFT; mkdir -p SYSPAR.FFT/x<Enter> QY",
       "corvane: error #24\nFile 'SYSPAR.FFT' could not be saved properly !\n"
       "Execution of ZQ aborted.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun strict = run("exit", c.keys, c.prepare);
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.errors, c.errors);
    EXPECT_TRUE(shows(strict.last_screen(), "(A)cknowledge  or  (H)elp"));
  }
}

}  // namespace

// corvane-macro on real files: a learn.mac recorded by the program comes back
// byte for byte, a compiled text macro plays in the program, and a text with a
// bad line writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"

namespace {

const std::string kTool = CORVANE_MACRO_BINARY;

class MacroTool : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  // Runs the tool in the directory; its exit status, and what it printed on
  // standard error in `errors`.
  int tool(const std::string& arguments, std::string* errors = nullptr) {
    std::string out = run_command("cd '" + dir_ + "' && " + kTool + " " + arguments +
                                  " 2>tool-errors.txt; echo $?");
    if (errors) *errors = read_file(dir_ + "/tool-errors.txt");
    return std::stoi(out.substr(out.rfind('\n', out.size() - 2) + 1));
  }
  std::string dir_;
};

TEST_F(MacroTool, ARecordedLearnMacComesBackByteForByte) {
  // Recorded in command mode: the dual sine, F5, a toggle and Ctrl+End; the
  // stop command's own three keys are left out by the recorder.
  ProgramRun recording = run_program(
      dir_, "-x", "SLMGSM<Enter><Enter><Enter><Enter><Enter><Enter><F5>SAM<C-End>SLMQPRY");
  ASSERT_EQ(recording.status, 0);
  const std::string learned = read_file(dir_ + "/learn.mac");
  ASSERT_EQ(learned.size(), 2u * 14u);

  ASSERT_EQ(tool("decompile learn.mac learn.txt"), 0);
  EXPECT_EQ(read_file(dir_ + "/learn.txt"),
            "GSM<Enter>\n<Enter>\n<Enter>\n<Enter>\n<Enter>\n<Enter>\n<F5>SAM<C-End>\n");
  ASSERT_EQ(tool("compile learn.txt again.mac"), 0);
  EXPECT_EQ(read_file(dir_ + "/again.mac"), learned);
  // Without a second name the text goes to standard output, the .mac beside the text.
  EXPECT_EQ(run_command("cd '" + dir_ + "' && " + kTool + " decompile again.mac"),
            read_file(dir_ + "/learn.txt"));
  ASSERT_EQ(tool("compile learn.txt"), 0);
  EXPECT_EQ(read_file(dir_ + "/learn.mac"), learned);
}

TEST_F(MacroTool, ACompiledLoopPlaysInTheProgram) {
  write_file(dir_ + "/auto.txt", "<# three toggles of the active memory>\n<loop 0 3>\nSAM\n<end 0>\n");
  ASSERT_EQ(tool("compile auto.txt zqauto.mac"), 0);
  // -x plays zqauto.mac; the ticks let it play before the script's own keys.
  ProgramRun run = run_program(dir_, "-x", "<ticks 50><dump>QPRY");
  EXPECT_EQ(run.status, 0);
  const auto screens = run.screens();
  ASSERT_FALSE(screens.empty());
  const auto& screen = screens[0];
  EXPECT_EQ(screen[12].substr(63), "( )");
  EXPECT_EQ(screen[13].substr(63), "(X)");  // memory 1 active: an odd number of toggles
}

TEST_F(MacroTool, ABadLineIsRefusedWithItsNumberAndNothingIsWritten) {
  write_file(dir_ + "/job.txt", "GSM<Enter>\nLSM0IN*<Enter>\nCMD<dump>\n");
  std::string errors;
  EXPECT_EQ(tool("compile job.txt", &errors), 1);
  EXPECT_EQ(errors, "corvane-macro: job.txt: line 3: <dump> belongs to key scripts; a macro cannot "
                    "use it (write <pause TICKS>); nothing written\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/job.mac"));
  // A loop without its count in the middle is named by its own line.
  write_file(dir_ + "/loop.txt", "M\nM\nM\n<loop 0>\nM\n<end 0>\n");
  EXPECT_EQ(tool("compile loop.txt", &errors), 1);
  EXPECT_EQ(errors, "corvane-macro: loop.txt: line 4: <loop 0> lacks its count (<loop N COUNT>); cut short, "
                    "it may only end the file; nothing written\n");
  // An older .mac of that name is left as it was.
  write_file(dir_ + "/job.mac", "old");
  EXPECT_EQ(tool("compile job.txt job.mac"), 1);
  EXPECT_EQ(read_file(dir_ + "/job.mac"), "old");

  EXPECT_EQ(tool("--help"), 0);
  const std::string help = run_command(kTool + " --help");
  for (const char* form : {"<loop N COUNT>", "<end N>", "<pause TICKS>", "<pause TICKS top>", "<wait>"})
    EXPECT_NE(help.find(form), std::string::npos) << form;
  EXPECT_EQ(tool("frobnicate job.txt"), 2);
  EXPECT_EQ(tool("compile nowhere.txt"), 1);
  // A directory is no file to read: refused, nothing written.
  run_command("mkdir '" + dir_ + "/folder.txt'");
  EXPECT_EQ(tool("compile folder.txt", &errors), 1);
  EXPECT_EQ(errors, "corvane-macro: cannot read folder.txt: Is a directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/folder.mac"));
  EXPECT_EQ(tool("decompile folder.txt out.txt", &errors), 1);
  EXPECT_EQ(errors, "corvane-macro: cannot read folder.txt: Is a directory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.txt"));
}

}  // namespace

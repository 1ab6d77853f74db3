// End to end: a signal generated through its dialogs, transformed, saved,
// loaded into the other memory and compared, on the real program.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

TEST(SignalWorkflow, GenerateSaveLoadIntoTheOtherMemoryAndCompare) {
  std::string dir = make_temp_dir();
  setup_work_dir(dir);
  const std::string keys =
      "GS<Enter><Enter><Enter><Enter><Enter><Enter>"  // the general form, then the dual sine
      "<dump> "                                       // generated; leave the submenu
      "IS0SIG1<Enter><Enter>"                         // save memory 0 as SIG1 (binary)
      "L1SIG1<Enter><dump>"                           // load it into memory 1
      "S1SIG2<Enter><Enter>"                          // save memory 1 as SIG2
      "D<dump> "                                      // the directory listing
      " QY";
  ProgramRun run = run_program(dir, "-l", keys);
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 3u);
  EXPECT_EQ(screens[0][12], "0                512          Dual sinus               T       (X)");
  EXPECT_EQ(screens[1][12], "0       SIG1     512          Dual sinus               T       ( )");
  EXPECT_EQ(screens[1][13], "1       SIG1     512          Dual sinus               T       (X)");
  EXPECT_EQ(screens[2][2], "\xE2\x94\x82SIG1.ffd      SIG2.ffd" + std::string(56, ' ') + "\xE2\x94\x82");
  // The memory loaded back holds the same points: its own save is the same file.
  std::string first = read_file(dir + "/SIG1.ffd");
  EXPECT_GT(first.size(), 512u * 16u);
  EXPECT_EQ(read_file(dir + "/SIG2.ffd"), first);
}

TEST(SignalWorkflow, TheTransformTurnsTheMemoryIntoItsSpectrumAndBack) {
  std::string dir = make_temp_dir();
  setup_work_dir(dir);
  const std::string keys =
      "GS<Enter><Enter><Enter><Enter><Enter><Enter>"
      "C<dump>"   // forward: domain F
      "C<dump>"   // inverse: domain T again
      " QY";
  ProgramRun run = run_program(dir, "-l", keys);
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_EQ(screens[0][12].substr(55, 1), "F");
  EXPECT_EQ(screens[1][12].substr(55, 1), "T");
}

}  // namespace

namespace {

TEST(SignalWorkflow, TheAutoplotDrawsTheMemoryAndQuitsBackToTheSubmenu) {
  std::string dir = make_temp_dir();
  setup_work_dir(dir);
  ProgramRun run = run_program(dir, "-l", "GS<Enter><Enter><Enter><Enter><Enter><Enter>E<dump>Q<dump> QY");
  EXPECT_EQ(run.status, 0);
  auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  // Headless, the highest graphics mode with the most rows: 640 x 480 with 60 rows.
  EXPECT_EQ(screens[0][0], "=== screen mode=18 rows=60 columns=80 page=0 cursor=1,1");
  EXPECT_EQ(screens[0][1], "ZQ Y_scale : R Dual sinus");
  EXPECT_NE(screens[0][47].find("0.000      102.200     204.400     306.600     408.800     511.000"),
            std::string::npos) << screens[0][47];
  EXPECT_EQ(screens[0][60],
            "(H)ardcopy, (C)ursor, (Z)oom, (G)rid, (R)efresh, new_(S)cales, (E)xt., (Q)uit.");
  EXPECT_NE(screens[0][6].find("\xE2\x96\x88"), std::string::npos);  // the curve, in blocks
  EXPECT_EQ(screens[1][0].substr(0, 20), "=== screen mode=3 ro");
  EXPECT_EQ(screens[1][19], "Select Generation submenu :");
}

}  // namespace

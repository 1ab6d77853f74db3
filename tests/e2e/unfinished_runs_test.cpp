// End to end: a headless run whose key script ends inside a window (an error
// box, one over a dialog, the help viewer over an error box, a dialog, the
// directory window) ends with status 3 and its last screen, and frees every
// window it had open: the sanitizer build's leak check runs on each of them
// (support/run_program.cpp), and a leak would also change the status.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"

namespace {

TEST(UnfinishedRuns, EndInsideOpenWindowsWithNothingLeftUnfreed) {
  struct Case {
    const char* keys;
    const char* shown;  // a text of the last screen
  } cases[] = {
      {"C ABC<Enter>", "Command not available."},
      {"O100<Enter>", "Invalid value ! Must be a power of 2 !"},
      {"C ABC<Enter>H", "ERROR 3"},
      {"IS0X", " Save signal to file "},
      {"ID", " Available signal files "},
  };
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ProgramRun run = run_program(dir, "-l", c.keys);
    EXPECT_EQ(run.status, 3);
    std::string last;
    for (const auto& row : run.last_screen()) last += row + "\n";
    EXPECT_NE(last.find(c.shown), std::string::npos) << last;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

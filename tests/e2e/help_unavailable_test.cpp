// Help asked for where the help files are missing: the viewer's two lines stay
// on the screen until a key is typed, from a menu, a submenu and the topic
// prompt of command mode alike; that key is taken, and the menu comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

bool shows(const std::vector<std::string>& screen, const std::string& text) {
  for (const std::string& row : screen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(HelpUnavailable, ItsLinesStayUntilAKey) {
  struct Case {
    const char* where;
    const char* keys;     // up to the help
    const char* back_to;  // shown once the key is typed
  };
  const Case cases[] = {
      {"the main menu", "H", "Select main menu :"},
      {"a submenu", "GH", "Select Generation submenu"},
      {"the topic prompt of command mode", "CHLPm1<Enter>", "Enter a command ( HLP to obtain help ! ) :"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string dir = make_temp_dir();
    setup_work_dir(dir);
    ASSERT_EQ(std::remove((dir + "/zq.hlp").c_str()), 0);
    ASSERT_EQ(std::remove((dir + "/zq.hl2").c_str()), 0);
    const ProgramRun run = run_program(dir, "-l", std::string(c.keys) + "<dump>x<dump>");
    ASSERT_EQ(run.status, 3) << run.errors;
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 2u);
    EXPECT_TRUE(shows(screens[0], "Help files not found or not enough memory !"));
    EXPECT_TRUE(shows(screens[0], "Hypertext help system not available !"));
    EXPECT_FALSE(shows(screens[1], "Help files not found")) << "the key took the lines away";
    EXPECT_TRUE(shows(screens[1], c.back_to));
  }
}

}  // namespace

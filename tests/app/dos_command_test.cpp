// The DOS command: the command line typed into its field runs through the
// command processor in the working directory, then "Strike any key" waits.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "support/headless_test.h"

namespace {

class DosCommandTest : public HeadlessTest {};

std::string read_file(const char* name) {
  std::ifstream in(name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(DosCommandTest, RunsTheCommandLineThroughTheShell) {
  struct Case {
    const char* typed;     // key script of the command line
    const char* expected;  // what out.txt holds afterwards ("" when absent)
  };
  const Case cases[] = {
      {"printf '%s|%s' \"a b\" c >out.txt", "a b|c"},
      {"echo one >out.txt; echo two >>out.txt", "one\ntwo\n"},
      {"exit 3", ""},  // a failing command is no error of the workbench
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::filesystem::remove("out.txt");
    std::filesystem::remove("zqerror.log");
    start(std::string("<dump>") + c.typed + "<Enter><dump>x");
    dos_command();
    EXPECT_EQ(read_file("out.txt"), c.expected);
    EXPECT_FALSE(std::filesystem::exists("zqerror.log"));
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(dump_contains(0, " Execute Dos Command "));
    EXPECT_TRUE(dump_contains(0, "DOS : "));
    // The console line after two line feeds, at the column the window left the cursor.
    EXPECT_TRUE(dump_contains(1, "Strike any key to continue ...."));
    EXPECT_FALSE(dump_contains(1, " Execute Dos Command "));
  }
}

}  // namespace

// The command line: switch letters, the skipped first character, the run delay.
#include <gtest/gtest.h>

#include <vector>

#include "app/startup.h"
#include "core/session.h"

namespace {

struct Case {
  std::vector<const char*> words;  // after the program name
  bool accepted;
  int no_mouse, quiet, macro;
  int32_t delay;
};

TEST(Switches, LettersFirstCharacterAndRunDelay) {
  const Case cases[] = {
      {{}, true, 0, 0, 0, 0},
      {{"-m"}, true, 1, 0, 0, 0},
      {{"-l"}, true, 0, 1, 0, 0},
      {{"-mlx"}, true, 1, 1, 1, 0},
      {{"xm"}, true, 1, 0, 0, 0},  // the first character is not examined
      {{"-x", "18"}, true, 0, 1, 1, 18},
      {{"-x", "  -7"}, true, 0, 1, 1, -7},
      {{"-x"}, true, 0, 1, 1, 0},
      {{"-x", "18", "z"}, true, 0, 1, 1, 0},  // three words: no delay
      {{"-l", "18"}, true, 0, 1, 0, 0},       // the delay belongs to -x
      {{"-a"}, false, 0, 0, 0, 0},
      {{"-mq"}, false, 1, 0, 0, 0},
      {{"-X"}, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("corvane")};
    std::string trace;
    for (const char* w : c.words) {
      argv.push_back(const_cast<char*>(w));
      trace += std::string(" ") + w;
    }
    SCOPED_TRACE(trace);
    reset_session();
    EXPECT_EQ(parse_switches(static_cast<int>(argv.size()), argv.data()), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(session.no_mouse, c.no_mouse);
    EXPECT_EQ(session.quiet_start, c.quiet);
    EXPECT_EQ(session.macro_start, c.macro);
    EXPECT_EQ(session.macro_run_delay, c.delay);
  }
}

}  // namespace

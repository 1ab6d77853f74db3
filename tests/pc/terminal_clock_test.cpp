// The BIOS tick count of a time of day: 18.2065 ticks a second from midnight,
// wrapping at 0x1800B0 ticks.
#include <gtest/gtest.h>

#include <cmath>

#include "pc/terminal/terminal_clock.h"

namespace {

TEST(TerminalClock, TicksSinceMidnight) {
  struct Case {
    double seconds;
    uint32_t ticks;
  };
  const Case cases[] = {
      {0.0, 0},
      {0.05, 0},                 // the first tick has not passed
      {1.0, 18},                 // 18.2065
      {10.0, 182},               // 182.065
      {3600.0, 65543},           // 65543.4
      {13 * 3600.0, 852064},     // 852064.2
      {-5.0, 0},                 // never below midnight
  };
  for (const Case& c : cases) EXPECT_EQ(pc::terminal::bios_ticks_of(c.seconds), c.ticks) << c.seconds;
}

TEST(TerminalClock, CountWrapsAtTheEndOfTheDay) {
  // 86410 s run 1573223.66 ticks; the counter wraps after 0x1800B0 = 1573040 of them.
  EXPECT_EQ(pc::terminal::bios_ticks_of(86410.0), 1573223u - 1573040u);
  EXPECT_LT(pc::terminal::bios_ticks_of(86399.0), pc::kTicksPerDay);
}

}  // namespace

// The host's clocks as the PC shows them: the BIOS tick count since local
// midnight (18.2065 ticks a second, wrapping at 0x1800B0), carried on by the
// monotonic clock so that it never jumps when the wall clock is set, and the
// local date and time.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc::terminal {

// The tick count at `seconds` after midnight (any count of days is wrapped away).
uint32_t bios_ticks_of(double seconds_since_midnight);

class TickClock {
 public:
  TickClock();  // takes the local time of day now as its starting point
  uint32_t ticks() const;

 private:
  double start_seconds_of_day_;
  double start_monotonic_;
};

DateTime local_date_time();

// Sleeps for `count` ticks, resuming after signals.
void sleep_for_ticks(uint32_t count);

}  // namespace pc::terminal

// Tick counting from the monotonic clock, the local date, and the tick sleep.
#include "pc/terminal/terminal_clock.h"

#include <time.h>

#include <cerrno>
#include <cmath>

namespace pc::terminal {
namespace {

// Only differences between two readings mean anything, since this clock's zero point is arbitrary.
double monotonic_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double local_seconds_of_day() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  time_t whole = t.tv_sec;
  tm local;
  localtime_r(&whole, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + double(t.tv_nsec) * 1e-9;
}

}  // namespace

// The negated test sends NaN to 0 along with zero and negative times. Wrapping happens in double,
// so a count beyond 32 bits is reduced before the cast.
uint32_t bios_ticks_of(double seconds_since_midnight) {
  if (!(seconds_since_midnight > 0)) return 0;
  double ticks = std::floor(seconds_since_midnight * kTicksPerSecond);
  return uint32_t(std::fmod(ticks, double(kTicksPerDay)));
}

TickClock::TickClock()
    : start_seconds_of_day_(local_seconds_of_day()), start_monotonic_(monotonic_seconds()) {}

// The sum may pass midnight: started at 86399 s, two seconds later it is 86401, which
// bios_ticks_of wraps to about 19.
uint32_t TickClock::ticks() const {
  return bios_ticks_of(start_seconds_of_day_ + (monotonic_seconds() - start_monotonic_));
}

DateTime local_date_time() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

void sleep_for_ticks(uint32_t count) {
  if (count == 0) return;
  double seconds = double(count) / kTicksPerSecond;
  timespec wanted;
  // Truncation leaves a fraction below one second for tv_nsec: 2 ticks give 0 s and about
  // 109,850,000 ns.
  wanted.tv_sec = time_t(seconds);
  wanted.tv_nsec = long((seconds - double(wanted.tv_sec)) * 1e9);
  timespec left;
  while (nanosleep(&wanted, &left) != 0 && errno == EINTR) wanted = left;
}

}  // namespace pc::terminal

// The open serial port's guard against fatal signals: while a port is open, a
// termination, hangup, interrupt, quit or crash first clears its exclusive
// flag and its lock, then takes the course it had without the guard. An exit
// while it is open clears them too.
#pragma once

namespace pc {

// Guards the open port `fd` (one at a time); its handlers go in where the
// signal is not ignored.
void guard_serial_port(int fd);
// The port is being closed: the handlers that are still the guard's give
// way to what was there before.
void unguard_serial_port();

}  // namespace pc

// The serial port's signal guard. A pseudo-terminal (an instrument simulator's)
// keeps its exclusive flag after the program that set it has died, as long as
// the other side holds it open: the next run could not open it. So the handler
// clears the flag and the lock (ioctl and flock, both safe in a handler), puts
// back the action there was before and raises the signal again: once the
// handler returns, it reaches that action (the terminal's restore, a
// sanitizer's report or the default end), and a fault recurs there. An exit
// with the port open (a key script used up in an acquisition) clears it too.
#include "pc/serial_guard.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pc {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

volatile sig_atomic_t guarded_port = -1;
struct sigaction previous[kSignalCount];
volatile sig_atomic_t installed[kSignalCount] = {};

// Clears the exclusive flag and the lock of the guarded port, if any.
void free_guarded_port() {
  const int fd = guarded_port;
  guarded_port = -1;
  if (fd >= 0) {
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
  }
}

void release_port(int signal_number, siginfo_t*, void*) {
  const int saved_errno = errno;
  free_guarded_port();
  for (int i = 0; i < kSignalCount; ++i) {
    if (!installed[i]) continue;
    sigaction(kSignals[i], &previous[i], nullptr);
    installed[i] = 0;
  }
  raise(signal_number);  // blocked until this handler returns
  errno = saved_errno;
}

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == release_port;
}

}  // namespace

void guard_serial_port(int fd) {
  static const bool at_exit_registered = std::atexit(free_guarded_port) == 0;
  (void)at_exit_registered;
  unguard_serial_port();
  guarded_port = fd;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current;
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = release_port;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    if (sigaction(kSignals[i], &action, &previous[i]) == 0) installed[i] = 1;
  }
}

void unguard_serial_port() {
  guarded_port = -1;
  for (int i = 0; i < kSignalCount; ++i) {
    if (!installed[i]) continue;
    struct sigaction current;
    // A handler set after the guard's stays.
    if (sigaction(kSignals[i], nullptr, &current) == 0 && is_ours(current))
      sigaction(kSignals[i], &previous[i], nullptr);
    installed[i] = 0;
  }
}

}  // namespace pc

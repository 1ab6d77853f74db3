// The restoring signal handlers. Everything a handler touches is prepared
// beforehand in static storage, and it calls only tcsetattr, write, sigaction
// and raise, which are safe inside a signal handler. They run on an alternate
// stack of their own, so that a crash with the stack used up still restores the
// terminal. A crash signal that already has a handler (a sanitizer's report) is
// passed on to it after the restore.
#include "pc/terminal/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::terminal {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                            SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Signals after which the program cannot go on: a handler someone set for them
// can only report, so it runs after the terminal is restored. Others with a
// handler of their own are left to it (it may carry on drawing).
bool is_crash(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGILL ||
         signal_number == SIGABRT;
}
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kResetCapacity = 512;

volatile sig_atomic_t armed = 0;
int restore_fd = -1;
termios saved_modes;
char reset_bytes[kResetCapacity];
size_t reset_length = 0;
struct sigaction previous[kSignalCount];
bool installed[kSignalCount] = {};

// The handlers' stack, used when the program's own is exhausted. A stack set up
// before us (a sanitizer's) is kept; ours is put in only where there is none.
constexpr size_t kAlternateStackSize = 64 * 1024;
alignas(16) char alternate_stack[kAlternateStackSize];
bool own_alternate_stack = false;

void provide_alternate_stack() {
  if (own_alternate_stack) return;
  stack_t current;
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours;
  ours.ss_sp = alternate_stack;
  ours.ss_size = sizeof alternate_stack;
  ours.ss_flags = 0;
  own_alternate_stack = sigaltstack(&ours, nullptr) == 0;
}

void withdraw_alternate_stack() {
  if (!own_alternate_stack) return;
  stack_t none;
  none.ss_sp = nullptr;
  none.ss_size = 0;
  none.ss_flags = SS_DISABLE;
  if (sigaltstack(&none, nullptr) == 0) own_alternate_stack = false;
}

void restore_now() {
  if (!armed) return;
  armed = 0;
  tcsetattr(restore_fd, TCSANOW, &saved_modes);
  size_t done = 0;
  while (done < reset_length) {
    ssize_t n = write(restore_fd, reset_bytes + done, reset_length - done);
    if (n <= 0) break;
    done += size_t(n);
  }
}

void on_fatal_signal(int signal_number, siginfo_t* info, void* context) {
  int saved_errno = errno;
  restore_now();
  for (int i = 0; i < kSignalCount; ++i) {
    if (kSignals[i] != signal_number || !installed[i]) continue;
    const struct sigaction& before = previous[i];
    if (before.sa_handler == SIG_DFL && !(before.sa_flags & SA_SIGINFO)) break;
    sigaction(signal_number, &before, nullptr);
    errno = saved_errno;
    if (before.sa_flags & SA_SIGINFO) before.sa_sigaction(signal_number, info, context);
    else before.sa_handler(signal_number);
    return;
  }
  // SA_RESETHAND has put the default action back; the signal raised here is
  // delivered when the handler returns (a fault re-occurs and ends the program).
  raise(signal_number);
  errno = saved_errno;
}

void set_reset(const char* reset, size_t length) {
  if (length > kResetCapacity) length = kResetCapacity;
  std::memcpy(reset_bytes, reset, length);
  reset_length = length;
}

// Keeps the handlers away while the shared data changes.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

void arm_terminal_restore(int fd, const termios& modes, const char* reset, size_t length) {
  SignalsBlocked blocked;
  restore_fd = fd;
  saved_modes = modes;
  set_reset(reset, length);
  armed = 1;
  provide_alternate_stack();
  for (int i = 0; i < kSignalCount; ++i) {
    if (installed[i]) continue;
    struct sigaction current;
    if (sigaction(kSignals[i], nullptr, &current) != 0) continue;
    const bool default_action = current.sa_handler == SIG_DFL && !(current.sa_flags & SA_SIGINFO);
    const bool ignored = current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO);
    if (ignored || (!default_action && !is_crash(kSignals[i]))) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_SIGINFO | SA_ONSTACK;
    if (sigaction(kSignals[i], &action, &previous[i]) == 0) installed[i] = true;
  }
}

void update_terminal_restore(const char* reset, size_t length) {
  SignalsBlocked blocked;
  set_reset(reset, length);
}

void disarm_terminal_restore() {
  SignalsBlocked blocked;
  armed = 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (!installed[i]) continue;
    sigaction(kSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
  withdraw_alternate_stack();
}

}  // namespace pc::terminal

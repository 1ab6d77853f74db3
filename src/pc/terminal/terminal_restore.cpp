// The restoring signal handlers. Everything a handler touches is prepared
// beforehand in static storage, and it calls only tcsetattr, write, sigaction,
// sigprocmask and raise, which are safe inside a signal handler. They run on an alternate
// stack of their own, so that a crash with the stack used up still restores the
// terminal. A crash signal that already has a handler (a sanitizer's report) is
// passed on to it after the restore. The stop's handler works the same way,
// with sigaction and raise to stop as the default action would.
#include "pc/terminal/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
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

// The stop (SIGTSTP).
volatile sig_atomic_t suspend_armed = 0;
volatile sig_atomic_t suspend_modes = 0;  // whether a stop changes the modes now
volatile sig_atomic_t resumed = 0;
int suspend_fd = -1;
termios suspend_shell_modes, suspend_program_modes;
char release_bytes[kResetCapacity], take_bytes[kResetCapacity];
size_t release_length = 0, take_length = 0;
struct sigaction suspend_previous;

void write_bytes(int fd, const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
}

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  const bool modes = suspend_armed && suspend_modes;
  if (modes) {
    tcsetattr(suspend_fd, TCSADRAIN, &suspend_shell_modes);
    write_bytes(suspend_fd, release_bytes, release_length);
  }
  // Stop as the default action does: it stops the process while the signal is
  // unblocked; the handler goes on here once the shell continues the program.
  struct sigaction ours, stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal_number, &stop, &ours);
  sigset_t just_this, old;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, &old);
  raise(signal_number);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(signal_number, &ours, nullptr);
  if (modes && suspend_armed) {
    tcsetattr(suspend_fd, TCSADRAIN, &suspend_program_modes);
    write_bytes(suspend_fd, take_bytes, take_length);
    resumed = 1;
  }
  errno = saved_errno;
}

}  // namespace

bool arm_terminal_suspend(int fd, const termios& shell_modes) {
  SignalsBlocked blocked;
  struct sigaction current;
  if (sigaction(SIGTSTP, nullptr, &current) != 0) return false;
  if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) return false;
  suspend_fd = fd;
  suspend_shell_modes = shell_modes;
  suspend_modes = 0;
  if (!suspend_armed) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGTSTP, &action, &suspend_previous) != 0) return false;
  }
  suspend_armed = 1;
  return true;
}

void update_terminal_suspend(const termios* program_modes, const char* release, size_t release_length_wanted,
                             const char* take, size_t take_length_wanted) {
  SignalsBlocked blocked;
  suspend_modes = program_modes != nullptr;
  if (program_modes) suspend_program_modes = *program_modes;
  release_length = std::min(release_length_wanted, kResetCapacity);
  std::memcpy(release_bytes, release, release_length);
  take_length = std::min(take_length_wanted, kResetCapacity);
  std::memcpy(take_bytes, take, take_length);
}

bool terminal_resumed() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void disarm_terminal_suspend() {
  SignalsBlocked blocked;
  if (!suspend_armed) return;
  suspend_armed = 0;
  resumed = 0;
  sigaction(SIGTSTP, &suspend_previous, nullptr);
}

StopsHeld::StopsHeld() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_BLOCK, &stop, &old_);
}

StopsHeld::~StopsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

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

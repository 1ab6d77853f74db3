// Child programs: a command line through the command processor (/bin/sh -c) or
// a program with its arguments, run while the workbench waits. The backend hands
// the terminal over for the run; spawning and waiting are the same for every
// backend. Interrupt and quit are ignored by the waiting workbench, as a DOS
// program waiting for its child is not stopped by the child's Ctrl-C. A SIGTERM
// or SIGHUP meanwhile ends the child first and then the workbench, after its
// caller has cleaned up (see hold_termination).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/backend.h"

extern char** environ;

namespace pc {
namespace {

constexpr int kHeldSignals[] = {SIGTERM, SIGHUP};
constexpr int kHeldCount = sizeof kHeldSignals / sizeof kHeldSignals[0];
constexpr long kChildGraceMs = 2000;  // a child that ignores SIGTERM gets SIGKILL then

// What the handler touches: the signal noted and the child to pass it on to.
volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t running_child = 0;
int hold_depth = 0;
struct sigaction held_previous[kHeldCount];
bool held_installed[kHeldCount] = {};

void note_termination(int signal_number) {
  const int saved_errno = errno;
  pending_signal = signal_number;
  const pid_t child = running_child;
  if (child > 0) kill(child, SIGTERM);
  errno = saved_errno;
}

long elapsed_ms(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

// Waits for the child; once a termination is pending it is given the grace
// time to end on its SIGTERM, then killed. Returns waitpid's result.
pid_t wait_for_child(pid_t child, int* wait_status) {
  for (;;) {
    if (pending_signal) break;
    const pid_t done = waitpid(child, wait_status, 0);
    if (done >= 0 || errno != EINTR) return done;
  }
  timespec asked;
  clock_gettime(CLOCK_MONOTONIC, &asked);
  kill(child, SIGTERM);
  while (elapsed_ms(asked) < kChildGraceMs) {
    const pid_t done = waitpid(child, wait_status, WNOHANG);
    if (done != 0 && !(done < 0 && errno == EINTR)) return done;
    const timespec step = {0, 10 * 1000000};
    nanosleep(&step, nullptr);
  }
  kill(child, SIGKILL);
  pid_t done;
  do {
    done = waitpid(child, wait_status, 0);
  } while (done < 0 && errno == EINTR);
  return done;
}

}  // namespace

void hold_termination() {
  if (hold_depth++ > 0) return;
  pending_signal = 0;
  for (int i = 0; i < kHeldCount; ++i) {
    struct sigaction current;
    held_installed[i] = false;
    if (sigaction(kHeldSignals[i], nullptr, &current) != 0) continue;
    // An ignored signal (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN && !(current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = note_termination;
    sigfillset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait for the child is interrupted
    if (sigaction(kHeldSignals[i], &action, &held_previous[i]) == 0) held_installed[i] = true;
  }
}

bool termination_pending() { return pending_signal != 0; }

void release_termination() {
  if (hold_depth == 0 || --hold_depth > 0) return;
  for (int i = 0; i < kHeldCount; ++i)
    if (held_installed[i]) sigaction(kHeldSignals[i], &held_previous[i], nullptr);
  const int signal_number = pending_signal;
  if (!signal_number) return;
  // The signal takes the course it had before the hold: the terminal's restore
  // and the default action, which ends the program.
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
  // Still here: someone handles the signal and goes on. So does the workbench.
  pending_signal = 0;
}

int spawn_and_wait(const char* path, const char* const* argv, bool quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    // No terminal: the child must not read the key script nor write into the dumps.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGXFSZ);  // ignored by the workbench only
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  std::fflush(stdout);
  hold_termination();
  pid_t child = 0;
  // A termination noted before the start (a held caller) starts no child.
  int failure = termination_pending() ? EINTR
                                      : posix_spawn(&child, path, &actions, &attributes,
                                                    const_cast<char* const*>(argv), environ);
  int status = -1;
  if (failure == 0) {
    running_child = child;
    if (termination_pending()) kill(child, SIGTERM);  // noted before the handler knew the child
    int wait_status = 0;
    const pid_t done = wait_for_child(child, &wait_status);
    running_child = 0;
    if (done == child) status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  release_termination();  // ends the program here unless the caller holds it too
  if (failure != 0) {
    errno = failure;
    return -1;
  }
  return status;
}

int Backend::run_child(const char* path, const char* const* argv, bool keep_output) {
  (void)keep_output;  // nothing of the child is shown: its output went nowhere
  return spawn_and_wait(path, argv, true);
}

}  // namespace pc

// Child programs: a command line through the command processor (/bin/sh -c) or
// a program with its arguments, run while the workbench waits. The backend hands
// the terminal over for the run; spawning and waiting are the same for every
// backend. Interrupt and quit are ignored by the waiting workbench, as a DOS
// program waiting for its child is not stopped by the child's Ctrl-C.
//
// The child and whatever it starts form a process group of their own, made the
// terminal's foreground group while it runs (so it has the keyboard), the
// workbench's group taking the terminal back after; stopped there (Ctrl-Z),
// it stops the workbench with it, and both go on together. When the child ends, or a
// SIGTERM or SIGHUP comes meanwhile, the whole group is asked to end (SIGTERM,
// then SIGKILL after a grace time), so nothing it started outlives it. The
// workbench is the group's subreaper meanwhile: an orphan of the child comes
// to it and is reaped. A process the child started that left the group (a
// session or group of its own) is found below the workbench and ended with the
// group. A termination then ends the workbench too, after its caller has
// cleaned up (see hold_termination).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "pc/backend.h"

extern char** environ;

namespace pc {
namespace {

constexpr int kHeldSignals[] = {SIGTERM, SIGHUP};
constexpr int kHeldCount = sizeof kHeldSignals / sizeof kHeldSignals[0];
constexpr long kChildGraceMs = 2000;  // a group that ignores SIGTERM gets SIGKILL then
constexpr long kKilledMs = 1000;      // how long a killed group is waited for at most

// What the handler touches: the signal noted and the group to pass it on to.
volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t running_group = 0;
int hold_depth = 0;
struct sigaction held_previous[kHeldCount];
bool held_installed[kHeldCount] = {};

// SIGTERM to every process of the group; SIGCONT too, so that a stopped one
// (Ctrl-Z) takes it. Safe in a signal handler.
void ask_group_to_end(pid_t group) {
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);
}

void note_termination(int signal_number) {
  const int saved_errno = errno;
  pending_signal = signal_number;
  const pid_t group = running_group;
  if (group > 0) ask_group_to_end(group);
  errno = saved_errno;
}

long elapsed_ms(const timespec& since) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000;
}

void pause_briefly() {
  const timespec step = {0, 10 * 1000000};
  nanosleep(&step, nullptr);
}

// The terminal the child is to have: a standard stream that is a terminal
// whose foreground group is the workbench's; -1 when there is none.
int terminal_to_hand_over() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (isatty(fd) && tcgetpgrp(fd) == getpgrp()) return fd;
  return -1;
}

// Makes `group` the terminal's foreground group. The workbench's group may be
// a background group then, which SIGTTOU would stop: blocked meanwhile.
void give_terminal(int terminal, pid_t group) {
  if (terminal < 0) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(terminal, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void take_terminal_back(int terminal) { give_terminal(terminal, getpgrp()); }

// The child was stopped from its terminal (Ctrl-Z): the workbench stops with
// it, so that the shell has its job back; continued (fg), it gives the
// terminal to the child's group again and continues that too.
void stop_with_child(pid_t group, int terminal) {
  take_terminal_back(terminal);
  kill(getpid(), SIGSTOP);  // returns once the workbench is continued
  if (pending_signal) return;
  give_terminal(terminal, group);
  kill(-group, SIGCONT);
}

// The child's run: its group, and what is known of its end.
struct ChildRun {
  pid_t leader = 0;
  bool leader_done = false;
  int wait_status = 0;
};

// Reaps the members of the group that are the workbench's children (the
// leader, and orphans come to the subreaper), keeping the leader's status.
void reap_group(ChildRun& run) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(-run.leader, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    if (done == run.leader) {
      run.leader_done = true;
      run.wait_status = status;
    }
  }
}

bool group_gone(const ChildRun& run) { return kill(-run.leader, 0) != 0 && errno == ESRCH; }

// The parent, process group and state of a process from /proc; false when it
// is gone.
struct ProcessEntry {
  pid_t parent = 0;
  pid_t group = 0;
  char state = 0;
};
bool read_process(pid_t pid, ProcessEntry* entry) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "r");
  if (!file) return false;
  char text[512];
  const size_t n = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[n] = '\0';
  const char* after_name = std::strrchr(text, ')');  // the name may hold blanks and ')'
  int parent = 0, group = 0;
  if (!after_name || std::sscanf(after_name + 1, " %c %d %d", &entry->state, &parent, &group) != 3) return false;
  entry->parent = parent;
  entry->group = group;
  return true;
}

// The living processes below the workbench outside the child's group: those
// that left it (setsid, a group of their own). The workbench is their
// subreaper, so an orphan among them is still below it.
std::vector<pid_t> strays_of(const ChildRun& run) {
  std::map<pid_t, ProcessEntry> processes;
  if (DIR* proc = opendir("/proc")) {
    while (const dirent* item = readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(item->d_name, &end, 10);
      ProcessEntry entry;
      if (pid > 0 && *end == '\0' && read_process(static_cast<pid_t>(pid), &entry))
        processes[static_cast<pid_t>(pid)] = entry;
    }
    closedir(proc);
  }
  std::vector<pid_t> below{getpid()}, strays;
  for (size_t i = 0; i < below.size(); ++i)
    for (const auto& [pid, entry] : processes)
      if (entry.parent == below[i]) {
        below.push_back(pid);
        if (entry.group != run.leader && entry.state != 'Z') strays.push_back(pid);
      }
  return strays;
}

// A stray is gone once it is no more or a zombie; one that is the workbench's
// child (an orphan come to it) is reaped.
bool strays_gone(std::vector<pid_t>& strays) {
  for (size_t i = 0; i < strays.size();) {
    int status = 0;
    waitpid(strays[i], &status, WNOHANG);
    ProcessEntry entry;
    if (!read_process(strays[i], &entry) || entry.state == 'Z') {
      strays.erase(strays.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  return strays.empty();
}

void signal_strays(const std::vector<pid_t>& strays, int signal_number) {
  for (pid_t pid : strays) {
    kill(pid, signal_number);
    if (signal_number == SIGTERM) kill(pid, SIGCONT);
  }
}

// Waits (bounded by `limit_ms` from `since`) until the group and the strays are gone.
bool wait_for_all(ChildRun& run, std::vector<pid_t>& strays, const timespec& since, long limit_ms) {
  for (;;) {
    reap_group(run);
    if (strays_gone(strays) && group_gone(run)) return true;
    if (elapsed_ms(since) >= limit_ms) return false;
    pause_briefly();
  }
}

// Ends what is left of the group and of the processes that left it: SIGTERM,
// then SIGKILL after the grace time. A group whose processes all ended, with
// none that left it, costs nothing here.
void end_group(ChildRun& run) {
  reap_group(run);
  std::vector<pid_t> strays = strays_of(run);
  if (group_gone(run) && strays.empty()) return;
  timespec asked;
  clock_gettime(CLOCK_MONOTONIC, &asked);
  ask_group_to_end(run.leader);
  signal_strays(strays, SIGTERM);
  if (wait_for_all(run, strays, asked, kChildGraceMs) && strays_of(run).empty()) return;
  // Looked for again: a stray may have started others meanwhile.
  strays = strays_of(run);
  kill(-run.leader, SIGKILL);
  signal_strays(strays, SIGKILL);
  wait_for_all(run, strays, asked, kChildGraceMs + kKilledMs);
}

// Waits for the child (in a terminal following its stops too), then ends its
// group; once a termination is pending the group is ended at once. The leader
// is always reaped.
void wait_for_child(ChildRun& run, int terminal) {
  while (!pending_signal) {
    const pid_t done = waitpid(run.leader, &run.wait_status, terminal >= 0 ? WUNTRACED : 0);
    if (done == run.leader && WIFSTOPPED(run.wait_status)) {
      stop_with_child(run.leader, terminal);
      continue;
    }
    if (done == run.leader) {
      run.leader_done = true;
      break;
    }
    if (done < 0 && errno != EINTR) break;
  }
  take_terminal_back(terminal);
  end_group(run);
  while (!run.leader_done) {
    const pid_t done = waitpid(run.leader, &run.wait_status, 0);
    if (done == run.leader) run.leader_done = true;
    else if (!(done < 0 && errno == EINTR)) break;
  }
}

}  // namespace

int child_process_group() { return running_group; }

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
  const int terminal = quiet ? -1 : terminal_to_hand_over();
  if (quiet) {
    // No terminal: the child must not read the key script nor write into the dumps.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  } else if (terminal >= 0) {
    // The child takes the terminal itself, in its new group, before it runs:
    // its first read cannot come before it has the keyboard.
    posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);  // a group of its own, named by its pid
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  int was_subreaper = 0;
  prctl(PR_GET_CHILD_SUBREAPER, &was_subreaper);
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::fflush(stdout);
  hold_termination();
  ChildRun run;
  // A termination noted before the start (a held caller) starts no child.
  int failure = termination_pending() ? EINTR
                                      : posix_spawn(&run.leader, path, &actions, &attributes,
                                                    const_cast<char* const*>(argv), environ);
  int status = -1;
  if (failure == 0) {
    running_group = run.leader;
    if (termination_pending()) ask_group_to_end(run.leader);  // noted before the handler knew the group
    wait_for_child(run, terminal);
    running_group = 0;
    if (run.leader_done)
      status = WIFEXITED(run.wait_status) ? WEXITSTATUS(run.wait_status) : 128 + WTERMSIG(run.wait_status);
  }
  prctl(PR_SET_CHILD_SUBREAPER, was_subreaper);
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

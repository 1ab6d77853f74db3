// Child programs: a command line through the command processor (/bin/sh -c) or
// a program with its arguments, run while the workbench waits. The backend hands
// the terminal over for the run; spawning and waiting are the same for every
// backend. Interrupt and quit are ignored by the waiting workbench, as a DOS
// program waiting for its child is not stopped by the child's Ctrl-C.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "pc/backend.h"

extern char** environ;

namespace pc {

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
  pid_t child = 0;
  int failure = posix_spawn(&child, path, &actions, &attributes, const_cast<char* const*>(argv),
                            environ);
  int status = -1;
  if (failure == 0) {
    int wait_status = 0;
    pid_t done;
    do {
      done = waitpid(child, &wait_status, 0);
    } while (done < 0 && errno == EINTR);
    if (done == child) status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    errno = failure;
    return -1;
  }
  return status;
}

int Backend::run_child(const char* path, const char* const* argv) {
  return spawn_and_wait(path, argv, true);
}

}  // namespace pc

// The main loop's cost: one headless pass (status screen, menu, one key), and a
// whole process that starts and quits at once ("QY"), with its peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_menu.h"
#include "app/workbench.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "pc/pc.h"
#include "ui/keyboard.h"
#include "ui/window.h"

extern char** environ;

static void BM_MainLoopPass(benchmark::State& state) {
  pc::start_headless("");
  pc::set_video_mode(3);
  reset_workbench();
  for (auto _ : state) {
    k_addkey('B');  // a key the menu does not list: status screen and menu again
    main_loop_pass();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainLoopPass);

static void BM_StartAndQuitProcess(benchmark::State& state) {
  char pattern[] = "/tmp/corvane-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  std::string setup = std::string(CORVANE_SETUP_BINARY) + " " + dir + " >/dev/null";
  if (std::system(setup.c_str()) != 0) {
    state.SkipWithError("setup failed");
    return;
  }
  std::FILE* keys = std::fopen((dir + "/keys.txt").c_str(), "w");
  std::fputs("QY", keys);
  std::fclose(keys);
  if (chdir(dir.c_str()) != 0) return;
  setenv("CORVANE_DISPLAY", "headless", 1);
  setenv("CORVANE_KEYS", "keys.txt", 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char arg0[] = "corvane", arg1[] = "-l";
  char* argv[] = {arg0, arg1, nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, CORVANE_BINARY, &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("spawn failed");
      break;
    }
    int status;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not end with status 0");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  // The peak memory of one such run, measured by the probe (see probe/peak_rss.cpp).
  std::string probe = std::string(CORVANE_PEAK_RSS_BINARY) + " " + CORVANE_BINARY +
                      " -l >/dev/null 2>peak.txt";
  if (std::system(probe.c_str()) == 0) {
    std::FILE* f = std::fopen("peak.txt", "r");
    long peak_kib = 0;
    if (f && std::fscanf(f, "%ld", &peak_kib) == 1)
      state.counters["peak_rss_MiB"] = static_cast<double>(peak_kib) / 1024.0;
    if (f) std::fclose(f);
  }
}
BENCHMARK(BM_StartAndQuitProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

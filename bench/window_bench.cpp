// The window backend under an Xvfb of its own (1280 x 1024): the time to present
// the status screen at twice its size (1280 x 800) when all of it is new, when
// only its clock changed, and a whole new graph (1280 x 960); the framebuffer of
// SDL's renderer beside the native one it replaces on X11 (argument 1); and the
// processor time the window takes while it waits in a menu and in a graph
// (counter cpu_percent, of one core).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/system_parameters.h"
#include "core/status_screen.h"
#include "pc/graphics.h"
#include "pc/pc.h"

namespace {

// Xvfb on a free display, started once for all the benchmarks of this file.
class Xvfb {
 public:
  static bool ready() {
    static Xvfb server;
    return server.ok_;
  }

 private:
  Xvfb() {
    int fds[2];
    if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      freopen("/dev/null", "w", stderr);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ok_ = true;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid_ = -1;
  bool ok_ = false;
};

// The status screen as the workbench draws it.
std::vector<pc::Cell> status_screen() {
  pc::start_headless("");
  pc::set_video_mode(3);
  reset_memories();
  reset_session();
  params = default_parameters();
  draw_status_screen();
  const pc::Cell* page = pc::text_page(0);
  return std::vector<pc::Cell>(page, page + pc::kTextColumns * pc::kTextRows);
}

// Opens the window on the text screen; argument 1 asks for SDL's renderer as
// the framebuffer instead of the native one.
bool open_window(benchmark::State& state, bool renderer_framebuffer) {
  if (!Xvfb::ready()) {
    state.SkipWithError("Xvfb cannot be started");
    return false;
  }
  if (renderer_framebuffer) setenv("SDL_FRAMEBUFFER_ACCELERATION", "1", 1);
  else unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  const bool opened = pc::start_window();
  unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
  if (!opened) {
    state.SkipWithError((std::string("no window: ") + SDL_GetError()).c_str());
    return false;
  }
  pc::set_video_mode(3);
  pc::present();
  for (int i = 0; i < 5; ++i) pc::wait_for_input(false);  // the window is mapped and drawn once
  return true;
}

void show(const std::vector<pc::Cell>& cells) {
  std::memcpy(pc::text_page(0), cells.data(), cells.size() * sizeof(pc::Cell));
  pc::present();
}

void BM_WindowStatusScreenWhole(benchmark::State& state) {
  const std::vector<pc::Cell> status = status_screen();
  const std::vector<pc::Cell> blank(status.size(), pc::Cell{' ', 7});
  if (!open_window(state, state.range(0) != 0)) return;
  pc::set_cursor_shape(0x20, 0);  // no cursor: the blinking would add its own redraws
  bool odd = false;
  for (auto _ : state) {
    show(odd ? blank : status);  // every row of the status screen is new each time
    odd = !odd;
  }
  pc::start_headless("");
}
BENCHMARK(BM_WindowStatusScreenWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WindowStatusScreenClock(benchmark::State& state) {
  std::vector<pc::Cell> status = status_screen();
  std::vector<pc::Cell> next = status;
  for (int c = 0; c < pc::kTextColumns; ++c)
    if (next[size_t(c)].ch >= '0' && next[size_t(c)].ch <= '9' && c > 40) next[size_t(c)].ch = '9';
  if (!open_window(state, false)) return;
  pc::set_cursor_shape(0x20, 0);
  bool odd = false;
  for (auto _ : state) {
    show(odd ? next : status);
    odd = !odd;
  }
  pc::start_headless("");
}
BENCHMARK(BM_WindowStatusScreenClock)->Unit(benchmark::kMillisecond);

void draw_graph(int shift) {
  pc::g_clear(0);
  for (int c = 1; c < 16; ++c) {
    pc::g_drawing_colour(c);
    pc::g_move_to(0, 30 * c + shift);
    for (int x = 0; x < 640; x += 8) pc::g_line_to(x, 30 * c + shift + (x / 8) % 20);
  }
}

void BM_WindowWholeGraph(benchmark::State& state) {
  if (!open_window(state, false)) return;
  pc::g_set_mode_rows(18, 30);
  draw_graph(0);
  pc::present();
  for (int i = 0; i < 5; ++i) pc::wait_for_input(false);
  int shift = 0;
  for (auto _ : state) {
    state.PauseTiming();
    draw_graph(shift = 1 - shift);  // a new graph: not the presenting
    state.ResumeTiming();
    pc::present();
  }
  pc::start_headless("");
}
BENCHMARK(BM_WindowWholeGraph)->Unit(benchmark::kMillisecond);

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Two seconds of waiting for a key, as the keyboard module waits: the menu's
// blinking cursor (argument 0) or a graph (argument 1).
void BM_WindowAtRest(benchmark::State& state) {
  const std::vector<pc::Cell> status = status_screen();
  if (!open_window(state, false)) return;
  if (state.range(0) == 0) {
    show(status);
    pc::set_cursor(0, 24, 0);  // the cursor blinks below the menu
  } else {
    pc::g_set_mode_rows(18, 30);
    draw_graph(0);
  }
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      pc::present();
      pc::wait_for_input(false);
    }
    cpu += cpu_seconds() - cpu_start;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent"] = 100 * cpu / wall;
  pc::start_headless("");
}
BENCHMARK(BM_WindowAtRest)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

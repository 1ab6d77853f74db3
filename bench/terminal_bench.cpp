// What the terminal backend sends to redraw the status screen when only its
// clock changed: the backend runs on a pseudo-terminal of 80 x 25 as
// xterm-256color, and every byte the terminal receives is counted (counter
// bytes_per_redraw; the target is at most 64). The time is that of one redraw.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/session.h"
#include "core/status_screen.h"
#include "core/system_parameters.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/terminal/terminal_backend.h"

namespace {

// A pseudo-terminal: the backend writes to the slave side, we read the master.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  FILE* in = nullptr;
  FILE* out = nullptr;

  bool open_size(int columns, int rows) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (!name) return false;
    slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    in = fdopen(dup(slave), "r");
    out = fdopen(dup(slave), "w");
    return in && out;
  }

  // Reads what has arrived; with `quiet_ms`, goes on until nothing more comes
  // for that long (the pty hands the bytes over a little later).
  size_t drain(int quiet_ms) {
    size_t total = 0;
    char buffer[8192];
    for (;;) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        total += size_t(n);
        continue;
      }
      if (quiet_ms <= 0) return total;
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0) return total;
    }
  }

  ~PseudoTerminal() {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
};

// The status screen as the workbench draws it, from the headless virtual PC.
std::vector<pc::Cell> status_screen_cells(int* cursor_row, int* cursor_column) {
  pc::start_headless("");
  pc::set_video_mode(3);
  reset_memories();
  reset_session();
  params = default_parameters();
  draw_status_screen();
  const pc::Cell* page = pc::text_page(0);
  pc::get_cursor(0, cursor_row, cursor_column);
  return std::vector<pc::Cell>(page, page + pc::kTextColumns * pc::kTextRows);
}

// The column where the first row's "hh:mm:ss" starts, or -1.
int clock_column(const std::vector<pc::Cell>& cells) {
  auto digit = [&](int c) { return cells[size_t(c)].ch >= '0' && cells[size_t(c)].ch <= '9'; };
  for (int c = 0; c + 8 <= pc::kTextColumns; ++c)
    if (digit(c) && digit(c + 1) && cells[size_t(c + 2)].ch == ':' && digit(c + 3) && digit(c + 4) &&
        cells[size_t(c + 5)].ch == ':' && digit(c + 6) && digit(c + 7))
      return c;
  return -1;
}

pc::Screen screen_of(const std::vector<pc::Cell>& cells, int cursor_row, int cursor_column) {
  pc::Screen s{};
  s.cells = cells.data();
  s.columns = pc::kTextColumns;
  s.rows = pc::kTextRows;
  s.mode = 3;
  s.page = 0;
  s.cursor_row = cursor_row;
  s.cursor_column = cursor_column;
  s.cursor_start = 6;
  s.cursor_end = 7;
  s.cursor_visible = true;
  s.display_ready = true;
  return s;
}

void BM_TerminalClockRedraw(benchmark::State& state) {
  int cursor_row = 0, cursor_column = 0;
  std::vector<pc::Cell> before = status_screen_cells(&cursor_row, &cursor_column);
  int clock = clock_column(before);
  if (clock < 0) {
    state.SkipWithError("the status screen shows no clock");
    return;
  }
  // The next clock differs in every digit: the most one redraw can change.
  std::vector<pc::Cell> after = before;
  for (int c = clock; c < clock + 8; ++c) {
    uint8_t& ch = after[size_t(c)].ch;
    if (ch != ':') ch = uint8_t('0' + (ch - '0' + 1) % 10);
  }

  PseudoTerminal pty;
  if (!pty.open_size(pc::kTextColumns, pc::kTextRows)) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  pc::terminal::TerminalOptions options;
  options.in = pty.in;
  options.out = pty.out;
  options.type = "xterm-256color";
  options.restore_on_signals = false;
  std::unique_ptr<pc::Backend> backend(pc::terminal::make_terminal_backend_on(options));

  pc::Screen first = screen_of(before, cursor_row, cursor_column);
  pc::Screen second = screen_of(after, cursor_row, cursor_column);
  backend->present(first);  // the whole screen once, not counted
  pty.drain(50);

  size_t bytes = 0;
  int64_t redraws = 0;
  bool flip = false;
  for (auto _ : state) {
    backend->present(flip ? first : second);
    flip = !flip;
    ++redraws;
    bytes += pty.drain(0);
  }
  bytes += pty.drain(50);
  backend->stop(0, first);
  state.counters["bytes_per_redraw"] = redraws ? double(bytes) / double(redraws) : 0.0;
}
BENCHMARK(BM_TerminalClockRedraw);

}  // namespace

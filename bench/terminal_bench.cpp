// What the terminal backend sends, on a pseudo-terminal as xterm-256color,
// every byte the terminal receives counted: the status screen when only its
// clock changed (counter bytes_per_redraw; target at most 64); a graph's cursor
// step of one pixel in symbols at 80 x 25 (bytes_per_step; target at most 2 KB);
// and a whole new graph, from drawing it to the last byte arriving, in symbols
// at 80 x 25 and 160 x 50 (time target at most 20 ms at 160 x 50), as a
// 640 x 480 sixel and as kitty and iTerm2 images of 640 x 350 at 80 x 25
// (bytes_per_graph; target at most 64 KB for each kind of image).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/session.h"
#include "core/status_screen.h"
#include "core/system_parameters.h"
#include "pc/backend.h"
#include "pc/graphics.h"
#include "pc/pc.h"
#include "pc/terminal/terminal_backend.h"

namespace {

// A pseudo-terminal: the backend writes to the slave side, we read the master.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  FILE* in = nullptr;
  FILE* out = nullptr;

  bool open_size(int columns, int rows, int cell_width = 0, int cell_height = 0) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (!name) return false;
    slave = open(name, O_RDWR | O_NOCTTY);
    if (slave < 0) return false;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(columns * cell_width);
    size.ws_ypixel = static_cast<unsigned short>(rows * cell_height);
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

// ---- Graphs ---------------------------------------------------------------------

// A graph as the plot routine draws one: axes with ticks, the dual sine of 512
// points as a polyline, a title, labels and the menu rows; `phase` moves the curve.
void draw_graph(double phase) {
  const pc::GraphicsConfig c = pc::g_config();
  pc::g_clear(0);
  const int left = c.width * 2 / 13, right = c.width * 12 / 13, top = c.height * 9 / 130, bottom = c.height * 99 / 130;
  pc::g_drawing_colour(1);
  pc::g_move_to(right, bottom);
  pc::g_line_to(left, bottom);
  pc::g_line_to(left, top);
  for (int i = 0; i <= 5; ++i) {
    pc::g_move_to(left + (right - left) * i / 5, bottom - 3);
    pc::g_line_to(left + (right - left) * i / 5, bottom + 3);
  }
  pc::g_drawing_colour(2);
  for (int i = 0; i < 512; ++i) {
    const double t = i / 512.0;
    const double v = std::sin(2 * M_PI * 10 * t + phase) + 0.5 * std::sin(2 * M_PI * 50 * t);
    const int x = left + (right - left) * i / 511, y = (top + bottom) / 2 - int(v * (bottom - top) / 3.2);
    if (i == 0) pc::g_move_to(x, y);
    else pc::g_line_to(x, y);
  }
  pc::g_text_colour(1);
  pc::g_set_text_position(1, 1);
  pc::g_text_output("ZQ Y_scale : R Dual sinus");
  pc::g_set_text_position(c.text_rows - 1, 1);
  pc::g_text_output("Select interactive graphic menu :");
  pc::g_set_text_position(c.text_rows, 1);
  pc::g_text_output("(H)ardcopy, (C)ursor, (Z)oom, (G)rid, (R)efresh, new_(S)cales, (E)xt., (Q)uit.");
}

pc::Screen graphics_screen() {
  pc::Screen s{};
  s.mode = 18;
  s.display_ready = true;
  pc::fill_graphics_screen(&s);
  return s;
}

// Reads the pseudo-terminal on a thread of its own (a sixel is larger than the
// pty's buffer), counting bytes, and notes when the end mark written after a
// redraw has come through: then every byte of the redraw has arrived.
class PtyReader {
 public:
  explicit PtyReader(int master) : master_(master), thread_([this] { run(); }) {}
  ~PtyReader() {
    stop_ = true;
    thread_.join();
  }
  static constexpr const char* kMark = "\x1B]999\x07";
  void expect_mark() { marks_wanted_ += 1; }
  void wait_for_mark() {
    while (marks_seen_.load() < marks_wanted_) std::this_thread::yield();
  }
  size_t bytes() const { return bytes_.load(); }

 private:
  void run() {
    std::string tail;
    char buffer[65536];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      tail.append(buffer, size_t(n));
      size_t at;
      while ((at = tail.find(kMark)) != std::string::npos) {
        bytes_ += at;
        ++marks_seen_;
        tail.erase(0, at + std::strlen(kMark));
      }
      if (tail.size() > 16) {
        bytes_ += tail.size() - 16;
        tail.erase(0, tail.size() - 16);
      }
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> bytes_{0};
  std::atomic<int> marks_seen_{0};
  int marks_wanted_ = 0;
  std::thread thread_;
};

struct GraphTerminal {
  PseudoTerminal pty;
  std::unique_ptr<pc::Backend> backend;
  std::unique_ptr<PtyReader> reader;

  bool open(const char* graphics, int mode, int rows, int columns, int lines, int cell_width, int cell_height) {
    setenv("CORVANE_GRAPHICS", graphics, 1);
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    pc::start_headless("");
    if (pc::g_set_mode_rows(mode, rows) == 0) return false;
    const uint32_t palette[16] = {0x2A0000, 0x153F3F, 0x153F15, 0x15153F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F,
                                  0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F, 0x3F3F3F};
    pc::g_remap_all_palette(palette);
    if (!pty.open_size(columns, lines, cell_width, cell_height)) return false;
    pc::terminal::TerminalOptions options;
    options.in = pty.in;
    options.out = pty.out;
    options.type = "xterm-256color";
    options.restore_on_signals = false;
    backend.reset(pc::terminal::make_terminal_backend_on(options));
    reader = std::make_unique<PtyReader>(pty.master);
    return true;
  }
  // Shows the screen and waits until its last byte has arrived.
  void show() {
    backend->present(graphics_screen());
    reader->expect_mark();
    (void)!write(pty.slave, PtyReader::kMark, std::strlen(PtyReader::kMark));
    reader->wait_for_mark();
  }
  ~GraphTerminal() {
    if (backend) backend->stop(0, graphics_screen());
    reader.reset();
    unsetenv("CORVANE_GRAPHICS");
  }
};

// The cross-hair of the graphic menu one pixel further right, and its readout.
void step_cursor(int x, int y, bool erase_old) {
  pc::g_set_write_mode(pc::kWriteXor);
  pc::g_drawing_colour(1);
  for (int at : {x - 1, x}) {
    if (at == x - 1 && !erase_old) continue;
    pc::g_move_to(at + 8, y);
    pc::g_line_to(at + 8, y + 16);
    pc::g_move_to(at, y + 8);
    pc::g_line_to(at + 16, y + 8);
  }
  pc::g_set_write_mode(pc::kWriteReplace);
  pc::g_set_marker(x + 8, y + 8);
  char readout[80];
  std::snprintf(readout, sizeof readout, "Cursor X = %10.3lf,  Cursor Y = %10.3lf", (x - 90) * 2.08, 0.125);
  pc::g_text_window(1, 1, pc::g_config().text_rows, 80);
  pc::g_set_text_position(pc::g_config().text_rows, 1);
  pc::g_text_output(readout);
}

void BM_GraphCursorStepInSymbols(benchmark::State& state) {
  GraphTerminal t;
  if (!t.open("symbols", 16, 25, 80, 25, 8, 14)) {
    state.SkipWithError("no graphics screen or pseudo-terminal");
    return;
  }
  draw_graph(0);
  int x = 200;
  step_cursor(x, 150, false);
  t.show();  // the whole graph once, not counted
  const size_t before = t.reader->bytes();
  int64_t steps = 0;
  for (auto _ : state) {
    ++x;
    if (x > 500) x = 201;
    step_cursor(x, 150, true);
    t.show();
    ++steps;
  }
  state.counters["bytes_per_step"] = steps ? double(t.reader->bytes() - before) / double(steps) : 0.0;
}
BENCHMARK(BM_GraphCursorStepInSymbols);

// A new graph drawn and shown whole, from the drawing to the last byte.
void graph_redraw(benchmark::State& state, const char* graphics, int mode, int rows, int columns, int lines,
                  int cell_width, int cell_height) {
  GraphTerminal t;
  if (!t.open(graphics, mode, rows, columns, lines, cell_width, cell_height)) {
    state.SkipWithError("no graphics screen or pseudo-terminal");
    return;
  }
  draw_graph(0);
  t.show();
  const size_t before = t.reader->bytes();
  int64_t graphs = 0;
  double phase = 0;
  for (auto _ : state) {
    phase += 0.7;  // a different curve each time: the whole graph changes
    draw_graph(phase);
    t.show();
    ++graphs;
  }
  state.counters["bytes_per_graph"] = graphs ? double(t.reader->bytes() - before) / double(graphs) : 0.0;
}

void BM_GraphRedrawInSymbols80x25(benchmark::State& state) { graph_redraw(state, "symbols", 16, 25, 80, 25, 8, 14); }
BENCHMARK(BM_GraphRedrawInSymbols80x25)->Unit(benchmark::kMillisecond);

void BM_GraphRedrawInSymbols160x50(benchmark::State& state) { graph_redraw(state, "symbols", 16, 25, 160, 50, 8, 14); }
BENCHMARK(BM_GraphRedrawInSymbols160x50)->Unit(benchmark::kMillisecond);

// 640 x 350 in cells of 8 x 14: one terminal pixel per raster pixel.
void BM_GraphRedrawAsKitty80x25(benchmark::State& state) { graph_redraw(state, "kitty", 16, 25, 80, 25, 8, 14); }
BENCHMARK(BM_GraphRedrawAsKitty80x25)->Unit(benchmark::kMillisecond);

void BM_GraphRedrawAsIterm80x25(benchmark::State& state) { graph_redraw(state, "iterm", 16, 25, 80, 25, 8, 14); }
BENCHMARK(BM_GraphRedrawAsIterm80x25)->Unit(benchmark::kMillisecond);

// 640 x 480 at one terminal pixel per raster pixel: cells of 8 x 16, one line
// more than the graph's rows, so that the sixel covers the whole graph.
void BM_GraphRedrawAsSixel640x480(benchmark::State& state) { graph_redraw(state, "sixel", 18, 30, 80, 31, 8, 16); }
BENCHMARK(BM_GraphRedrawAsSixel640x480)->Unit(benchmark::kMillisecond);

}  // namespace

// A small program on the virtual PC's terminal backend, run inside tmux by the
// terminal test: it shows a status line, two framed boxes in colours and a last
// line, then writes the PC code of every key it reads to the file named by its
// argument (one "XXXX" a line, after a first line "ready PID") and shows it on
// row 21.
// '#' hides the cursor, '!' ends through the normal exit, '@' aborts, '$' uses
// up the stack in a recursion that never ends (a crash with no stack left for
// its signal handler), '%' draws a line and waits two seconds on the clock
// before it writes "slept".
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "pc/pc.h"

namespace {

void put(int row, int column, const char* text, uint8_t attr) {
  pc::Cell* page = pc::text_page(0);
  for (int i = 0; text[i] && column + i < pc::kTextColumns; ++i)
    page[row * pc::kTextColumns + column + i] = pc::Cell{uint8_t(text[i]), attr};
}

// A frame around the interior at (row, column) of the given size, as the window
// library draws it; `title` starts right after the top-left corner.
void frame(int row, int column, int width, int height, bool double_line, uint8_t attr,
           const char* title) {
  const uint8_t h = double_line ? 0xCD : 0xC4, v = double_line ? 0xBA : 0xB3;
  const uint8_t tl = double_line ? 0xC9 : 0xDA, tr = double_line ? 0xBB : 0xBF;
  const uint8_t bl = double_line ? 0xC8 : 0xC0, br = double_line ? 0xBC : 0xD9;
  pc::Cell* page = pc::text_page(0);
  auto at = [&](int r, int c) -> pc::Cell& { return page[r * pc::kTextColumns + c]; };
  for (int c = column; c < column + width; ++c) {
    at(row - 1, c) = pc::Cell{h, attr};
    at(row + height, c) = pc::Cell{h, attr};
  }
  for (int r = row; r < row + height; ++r) {
    at(r, column - 1) = pc::Cell{v, attr};
    at(r, column + width) = pc::Cell{v, attr};
  }
  at(row - 1, column - 1) = pc::Cell{tl, attr};
  at(row - 1, column + width) = pc::Cell{tr, attr};
  at(row + height, column - 1) = pc::Cell{bl, attr};
  at(row + height, column + width) = pc::Cell{br, attr};
  if (title) put(row - 1, column, title, attr);
}

void fill(int row, int column, int width, int height, uint8_t attr) {
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) put(r, c, " ", attr);
}

// Each call keeps a frame of its own alive (the array is used after the call),
// so that neither the optimiser nor a sanitizer turns it into a loop.
volatile int recursion_limit = -1;
int use_up_stack(int depth) {
  volatile char frame[512];
  frame[depth % sizeof frame] = static_cast<char>(depth);
  if (depth == recursion_limit) return depth;
  return use_up_stack(depth + 1) + frame[(depth + 1) % sizeof frame];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KEY-LOG\n", argv[0]);
    return 2;
  }
  FILE* log = std::fopen(argv[1], "w");
  if (!log) return 2;
  setenv("CORVANE_DISPLAY", "terminal", 1);
  std::printf("probe: before the screen\n");
  std::fflush(stdout);

  pc::start();
  pc::set_video_mode(3);
  put(0, 0, "Corvane, The Wavedesk    Version 3.22    12:34:56", 0x07);
  put(4, 0, "Current_nb_points :  1024", 0x07);
  fill(7, 20, 30, 3, 0x1E);
  frame(7, 20, 30, 3, false, 0x70, " Signal ");
  put(7, 21, "Frequency  [ 0 - 1000 ]", 0x1E);
  put(8, 21, "\x80\x81\x82\xE4\xF1\xF7\xF8\xB0\xB1\xB2\xDB\x01\x7F", 0x1E);
  fill(15, 10, 10, 1, 0x4F);
  frame(15, 10, 10, 1, true, 0x4F, nullptr);
  put(15, 11, "Error 08", 0x4F);
  put(24, 0, "Bottom line", 0x07);
  put(24, 79, "Z", 0x07);
  pc::set_cursor(0, 12, 5);
  pc::present();
  std::fprintf(log, "ready %d\n", int(getpid()));
  std::fflush(log);

  for (;;) {
    uint16_t key;
    if (!pc::poll_key(&key)) {
      pc::wait_for_input(false);
      continue;
    }
    std::fprintf(log, "%04X\n", key);
    std::fflush(log);
    char shown[32];
    std::snprintf(shown, sizeof shown, "Last key: %04X", key);
    put(20, 0, shown, 0x07);
    if (key == '#') pc::set_cursor_shape(0x20, 0);  // bit 5 of the start line hides it
    if (key == '%') {
      // Not presented here: the wait itself must show it.
      put(22, 0, "Waiting on the clock", 0x07);
      pc::sleep_ticks(36);
      std::fprintf(log, "slept\n");
      std::fflush(log);
    }
    pc::present();
    if (key == '!') pc::exit_program(0);
    if (key == '@') std::abort();
    if (key == '$') std::printf("%d\n", use_up_stack(0));
  }
}

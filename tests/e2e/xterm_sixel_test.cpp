// The real program in a real xterm: Debian's xterm as a VT340 (so that its
// device attributes offer sixels) under Xvfb, keys typed with xdotool, the
// screen taken with xwd. The graph area of the screenshot is compared with the
// raster of the same graph drawn headless, scaled to xterm's cells as the
// terminal backend scales it. Skipped, with a message, where no X display can
// be started.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pc/png_file.h"
#include "support/run_program.h"
#include "support/x_display.h"

namespace {

const std::string kPlot = "GS<Enter><Enter><Enter><Enter><Enter><Enter>E";
constexpr uint32_t kBlue = 0x0000AA;
// xterm names itself "xterm", whose terminfo has 8 colours: the cells around the
// picture take the graph's blue as the terminal shows its colour 4 (blue2).
constexpr uint32_t kTerminalBlue = 0x0000EE;

bool have(const char* program) { return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0; }

// An XWD screenshot (ZPixmap, 32 bits per pixel) as a picture.
bool read_xwd(const std::string& bytes, pc::Picture* p) {
  if (bytes.size() < 100) return false;
  auto field = [&](int i) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + 4 * i;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  const uint32_t header = field(0), format = field(2), width = field(4), height = field(5), byte_order = field(7);
  const uint32_t bits = field(11), line = field(12), red = field(14), green = field(15), blue = field(16), colours = field(19);
  if (format != 2 || bits != 32 || width == 0 || height == 0 || width > 10000 || height > 10000) return false;
  const size_t start = size_t(header) + size_t(colours) * 12;
  if (bytes.size() < start + size_t(line) * height) return false;
  p->width = int(width);
  p->height = int(height);
  p->pixels.resize(size_t(width) * height);
  auto shift_of = [](uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
  };
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* b = reinterpret_cast<const uint8_t*>(bytes.data()) + start + size_t(y) * line + 4 * x;
      const uint32_t v = byte_order == 0 ? (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0])
                                         : (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
      p->pixels[size_t(y) * width + x] = ((v & red) >> shift_of(red)) << 16 | ((v & green) >> shift_of(green)) << 8 |
                                         ((v & blue) >> shift_of(blue));
    }
  return true;
}

bool near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
  return true;
}

class XtermSixel : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"xterm", "Xvfb", "xwd", "xdotool"})
      if (!have(program)) GTEST_SKIP() << program << " is not installed: no real xterm to test in";
    // An Xvfb of its own on a display number it chose itself (-displayfd), so
    // that tests running side by side never share one.
    std::string why;
    if (x_.start(1600, 1000, &why)) display_ = x_.name();
    if (display_.empty()) GTEST_SKIP() << "no X display could be started: " << why;
  }
  void TearDown() override {
    if (xterm_ > 0) kill(xterm_, SIGTERM);
  }
  std::string x(const std::string& command) { return run_command("DISPLAY=" + display_ + " " + command + " 2>/dev/null"); }
  // A work folder whose graphs are 640 x 480 with 30 rows of 8 x 16 cells.
  std::string thirty_row_work_dir() {
    const std::string dir = make_temp_dir();
    setup_work_dir(dir);
    std::string settings = read_file(dir + "/SYSPAR.FFT");
    EXPECT_GT(settings.size(), 90u);
    settings[88] = 30;
    settings[89] = 0;
    write_file(dir + "/SYSPAR.FFT", settings);
    return dir;
  }
  // The workbench in an xterm of `geometry` cells, started and its plot typed in.
  bool start_plot(const std::string& dir, const std::string& geometry) {
    xterm_ = fork();
    if (xterm_ == 0) {
      setenv("DISPLAY", display_.c_str(), 1);
      const std::string command = "cd '" + dir + "' && exec env CORVANE_DISPLAY=terminal " + CORVANE_BINARY + " -lm";
      execlp("xterm", "xterm", "-ti", "vt340", "-geometry", (geometry + "+0+0").c_str(), "-xrm",
             "XTerm*numColorRegisters: 256", "-e", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The workbench is up when its text screen (grey on black) covers the
    // window's top left, white until then (the screen around is black).
    x("xdotool search --sync --class xterm");
    bool started = false;
    for (int i = 0; i < 200 && !started; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      long black = 0;
      if (take() && shot_.width >= 400 && shot_.height >= 250)
        for (int y = 0; y < 250; ++y)
          for (int xx = 0; xx < 400; ++xx) black += shot_.at(xx, y) == 0;
      started = black > 400L * 250L * 9 / 10;
    }
    if (!started) return false;
    // Without a window manager the keyboard goes to the window under the pointer.
    x("xdotool mousemove 20 20");
    x("xdotool search --class xterm windowactivate --sync");
    x("xdotool type --delay 30 GS");
    for (int i = 0; i < 6; ++i) x("xdotool key Return");
    x("xdotool type E");
    return true;
  }
  bool take() { return read_xwd(x("xwd -root -silent"), &shot_); }
  // The box of the screenshot's pixels near `colour` (the blue of the graph's
  // background: in the picture or in the terminal's cells).
  bool box_of(uint32_t colour, int* x0, int* y0, int* x1, int* y1) {
    *x0 = shot_.width, *y0 = shot_.height, *x1 = -1, *y1 = -1;
    for (int y = 0; y < shot_.height; ++y)
      for (int xx = 0; xx < shot_.width; ++xx)
        if (near(shot_.at(xx, y), colour, 24) || (colour == kBlue && near(shot_.at(xx, y), kTerminalBlue, 24)))
          *x0 = std::min(*x0, xx), *y0 = std::min(*y0, y), *x1 = std::max(*x1, xx), *y1 = std::max(*y1, y);
    return *x1 > *x0 && *y1 > *y0;
  }
  pc::Picture shot_;
  XDisplay x_;
  std::string display_;
  pid_t xterm_ = -1;
};

TEST_F(XtermSixel, TheGraphIsASixelImageOfTheRaster) {
  // Graphs of 640 x 480 with 30 rows of 8 x 16 cells in both runs.
  const std::string dir = thirty_row_work_dir();
  ProgramRun headless = run_program(dir, "-lm", kPlot + "<png graph.png><dump>");
  pc::Picture raster;
  ASSERT_TRUE(pc::read_png(dir + "/graph.png", &raster));
  ASSERT_EQ(raster.height, 480);
  const std::vector<std::string> dump = headless.screens().at(0);
  ASSERT_EQ(dump.size(), 31u);
  ASSERT_TRUE(start_plot(dir, "80x32")) << "the workbench did not start in the xterm";
  pc::Picture& shot = shot_;
  auto blue_box = [&](int* x0, int* y0, int* x1, int* y1) { return box_of(kBlue, x0, y0, x1, y1); };
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The whole graph is there when the blue area is the whole terminal, 80
  // cells wide and 32 cell rows tall (the graph's 30 from the top, the rest
  // in its background), and it stays so from one screenshot to the next.
  bool shown = false;
  std::vector<uint32_t> previous;
  for (int i = 0; i < 200 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool whole = take() && blue_box(&x0, &y0, &x1, &y1) && (x1 - x0 + 1) % 80 == 0 &&
                       (y1 - y0 + 1) % 32 == 0 && (x1 - x0 + 1) / 80 >= 5;
    shown = whole && shot.pixels == previous;
    previous = shot.pixels;
  }
  if (!shown && shot.width > 0) pc::write_png(dir + "/xterm-ACTUAL.png", shot);
  ASSERT_TRUE(shown) << "no graph in the xterm; see " << dir << "/xterm-ACTUAL.png";
  const int cell_w = (x1 - x0 + 1) / 80, cell_h = (y1 - y0 + 1) / 32;

  // Every pixel of a cell without text is the raster scaled as the backend
  // scales it: the most frequent lit colour of its box of raster pixels.
  auto text_cell = [&](int r, int c) {
    const std::string& row = dump[size_t(r) + 1];
    // Text cells hold characters other than the half blocks of the dump.
    std::u32string cells;
    for (size_t i = 0; i < row.size();) {
      char32_t u = 0;
      const unsigned char b = static_cast<unsigned char>(row[i]);
      const int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
      u = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
      for (int k = 1; k < n && i + size_t(k) < row.size(); ++k) u = u << 6 | (static_cast<unsigned char>(row[i + size_t(k)]) & 0x3F);
      cells += u;
      i += size_t(n);
    }
    auto is_text = [&](int at) {
      if (at < 0 || size_t(at) >= cells.size()) return false;
      const char32_t ch = cells[size_t(at)];
      return ch != U' ' && ch != U'\u2580' && ch != U'\u2584' && ch != U'\u2588';
    };
    // A blank between two characters is text as well (the title, the menu rows).
    if (size_t(c) < cells.size() && cells[size_t(c)] == U' ') return is_text(c - 1) && is_text(c + 1);
    return is_text(c);
  };
  long compared = 0, wrong = 0;
  pc::Picture differences = shot;
  for (int y = 0; y < 30 * cell_h; ++y)
    for (int xx = 0; xx < 80 * cell_w; ++xx) {
      if (text_cell(y / cell_h, xx / cell_w)) continue;
      const int sx0 = xx * 640 / (80 * cell_w), sx1 = std::max(sx0 + 1, (xx + 1) * 640 / (80 * cell_w));
      const int sy0 = y * 480 / (30 * cell_h), sy1 = std::max(sy0 + 1, (y + 1) * 480 / (30 * cell_h));
      uint32_t want = kBlue;
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx)
          if (raster.at(sx, sy) != kBlue) want = raster.at(sx, sy);
      ++compared;
      if (!near(shot.at(x0 + xx, y0 + y), want, 24)) {
        ++wrong;
        differences.pixels[size_t(y0 + y) * size_t(shot.width) + size_t(x0 + xx)] = 0xFF00FF;
      }
    }
  EXPECT_GT(compared, 80L * cell_w * 20 * cell_h);
  // Boxes of two lit colours may take either: a few pixels may differ.
  if (wrong > compared / 500) pc::write_png(dir + "/xterm-DIFFERENCES.png", differences);
  EXPECT_LE(wrong, compared / 500) << wrong << " of " << compared << " pixels differ; see " << dir
                                   << "/xterm-DIFFERENCES.png";
}

// A graph larger than xterm's largest sixel (1000 x 1000 pixels): fitted
// within it and centred, the terminal around it in the graph's blue; the
// cursor's cross-hair shows in the picture with no cell drawn over it.
TEST_F(XtermSixel, ALargeGraphKeepsWithinXtermsLargestSixelAndShowsTheCrossHair) {
  const std::string dir = thirty_row_work_dir();
  ASSERT_TRUE(start_plot(dir, "200x60")) << "the workbench did not start in the xterm";
  constexpr uint32_t kGreen = 0x55FF55, kYellow = 0xFFFF55;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, gx0 = 0, gy0 = 0, gx1 = 0, gy1 = 0;
  // The graph is there when the curve is, and stays from one screenshot to the next.
  bool shown = false;
  std::vector<uint32_t> previous;
  for (int i = 0; i < 200 && !shown; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool curve = take() && box_of(kBlue, &x0, &y0, &x1, &y1) && box_of(kGreen, &gx0, &gy0, &gx1, &gy1) &&
                       gx1 - gx0 > 300;
    shown = curve && shot_.pixels == previous;
    previous = shot_.pixels;
  }
  if (shot_.width > 0) pc::write_png(dir + "/xterm-ACTUAL.png", shot_);
  ASSERT_TRUE(shown) << "no curve in the xterm: the sixel was refused? see " << dir << "/xterm-ACTUAL.png";
  const int window_width = x1 - x0 + 1, cell_w = window_width / 200, cell_h = (y1 - y0 + 1) / 60;
  ASSERT_GT(window_width, 1000) << "the terminal is wider than the largest sixel";
  // The curve spans most of the picture, which is within 1000 pixels and centred.
  EXPECT_LE(gx1 - gx0 + 1, 1000);
  EXPECT_NEAR((gx0 + gx1) / 2.0, x0 + window_width / 2.0, window_width / 20.0);
  // The cross-hair: what changes in the picture is the cross-hair's lines, in
  // yellow; no cell of the picture turns into a block of one colour.
  const pc::Picture before = shot_;
  x("xdotool type C");
  bool moved = false;
  for (int i = 0; i < 200 && !moved; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!take()) continue;
    long changed = 0;
    for (int y = y0; y < y1 - 2 * cell_h; ++y)  // above the menu rows
      for (int xx = x0; xx <= x1; ++xx) changed += shot_.at(xx, y) != before.at(xx, y);
    moved = changed > 20 && shot_.pixels == previous;
    previous = shot_.pixels;
  }
  ASSERT_TRUE(moved) << "no cross-hair";
  long cross_hair = 0;
  for (int top = y0; top + cell_h <= y1 - 2 * cell_h; top += cell_h)
    for (int left = x0; left + cell_w <= x1; left += cell_w) {
      long changed = 0, yellow = 0;
      for (int y = top; y < top + cell_h; ++y)
        for (int xx = left; xx < left + cell_w; ++xx) {
          if (shot_.at(xx, y) == before.at(xx, y)) continue;
          ++changed;
          yellow += near(shot_.at(xx, y), kYellow, 24);
        }
      cross_hair += yellow;
      EXPECT_LT(changed, long(cell_w) * cell_h / 2) << "a cell drawn over the picture at " << left << "," << top;
    }
  EXPECT_GT(cross_hair, 20);
}

}  // namespace

// The real program on a terminal of the test's own (a pseudo-terminal whose
// other side this test reads and answers): it says it has sixels, and answers
// the question for its largest sixel with a limit, or not at all. The graph's
// images then keep within the limit, centred, with the terminal painted around
// them; without an answer the graph is as large as the terminal's shape allows.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "pc/terminal/graph_presenter.h"
#include "support/run_program.h"
#include "support/terminal_screen.h"

namespace {

constexpr const char* kDeviceAttributes = "\x1B[?63;1;2;4;6;9;15;22c";  // a VT340 with sixels
constexpr const char* kGeometryQuestion = "\x1B[?2;1;0S";

class FakeTerminal {
 public:
  // `cell_pixels`: whether the terminal's size tells its cells' pixels (8 x 16).
  FakeTerminal(int columns, int lines, bool cell_pixels, const std::string& dir) : screen_(columns, lines) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(lines);
    size.ws_xpixel = static_cast<unsigned short>(cell_pixels ? columns * 8 : 0);
    size.ws_ypixel = static_cast<unsigned short>(cell_pixels ? lines * 16 : 0);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master_);
      if (chdir(dir.c_str()) != 0) _exit(126);
      // A plain xterm-256color: its sixels known from the device attributes only.
      const std::string path = std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
      const char* const environment[] = {"TERM=xterm-256color", "CORVANE_DISPLAY=terminal", "HOME=/tmp",
                                         path.c_str(), "LANG=C.UTF-8", nullptr};
      execle(CORVANE_BINARY, CORVANE_BINARY, "-lm", static_cast<char*>(nullptr), environment);
      _exit(127);
    }
    close(slave);
  }
  ~FakeTerminal() {
    if (child_ > 0) {
      kill(child_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 200 && waitpid(child_, &status, WNOHANG) == 0; ++i) read_for(10);
      if (waitpid(child_, &status, WNOHANG) == 0) {
        kill(child_, SIGKILL);
        waitpid(child_, &status, 0);
      }
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return master_ >= 0 && child_ > 0; }
  // The reply to the sixel geometry question; empty: the question goes unanswered.
  void answer_geometry_with(const std::string& reply) { geometry_reply_ = reply; }
  void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  // Reads until `done` holds or 20 s have passed; answers the start-up query on the way.
  template <class Done>
  bool read_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (!read_for(100)) return false;
    }
    return done();
  }
  const std::string& bytes() const { return bytes_; }
  const TerminalScreen& screen() const { return screen_; }

 private:
  // False when the other side is gone.
  bool read_for(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    const std::string chunk(buffer, size_t(n));
    bytes_ += chunk;
    pending_ += chunk;
    // The screen reads whole escape sequences only: up to the last one begun.
    const size_t cut = pending_.rfind('\x1B');
    const std::string whole = cut == std::string::npos ? pending_ : pending_.substr(0, cut);
    screen_.feed(whole);
    pending_.erase(0, whole.size());
    if (!answered_ && bytes_.find("\x1B[c") != std::string::npos) {
      answered_ = true;
      if (bytes_.find(kGeometryQuestion) != std::string::npos) type(geometry_reply_);
      type(kDeviceAttributes);
    }
    return true;
  }

  int master_ = -1;
  pid_t child_ = -1;
  std::string bytes_, pending_, geometry_reply_;
  bool answered_ = false;
  TerminalScreen screen_;
};

TEST(SixelLimit, TheGraphKeepsWithinTheLargestSixelTheTerminalReports) {
  struct Case {
    const char* reply;
    bool cell_pixels;
    int terminal_columns, lines;
    int top, left, columns, rows;  // the graph's cells
  };
  // 640 x 480 on 160 x 50 cells of 8 x 16: 133 x 50 cells (1064 pixels wide)
  // unless the terminal shows no more than 1000 x 700: then 115 x 43. Cells of
  // unknown size are taken as 8 x 16 to meet a limit.
  // The first reply answers the geometry, the second its maximum (refused here).
  // A limit below the PC's own picture: 67 x 25 cells (536 x 400 pixels).
  const Case cases[] = {{"\x1B[?2;0;1000;700S\x1B[?2;3;0S", true, 160, 50, 3, 22, 115, 43},
                        {"\x1B[?2;0;1000;700S", false, 160, 50, 3, 22, 115, 43},
                        {"", true, 160, 50, 0, 13, 133, 50},
                        {"\x1B[?2;0;600;400S", true, 80, 30, 2, 6, 67, 25},
                        {"\x1B[?2;0;600;400S", false, 80, 30, 2, 6, 67, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (*c.reply ? c.reply + 1 : "no answer") << " on " << c.terminal_columns << "x" << c.lines
                                    << (c.cell_pixels ? "" : ", cells of unknown size"));
    const std::string dir = make_temp_dir();
    setup_work_dir(dir);
    std::string settings = read_file(dir + "/SYSPAR.FFT");  // graphs of 30 rows
    ASSERT_GT(settings.size(), 90u);
    settings[88] = 30;
    settings[89] = 0;
    write_file(dir + "/SYSPAR.FFT", settings);
    FakeTerminal terminal(c.terminal_columns, c.lines, c.cell_pixels, dir);
    ASSERT_TRUE(terminal.started());
    terminal.answer_geometry_with(c.reply);
    ASSERT_TRUE(terminal.read_until([&] { return terminal.bytes().find("Select main menu") != std::string::npos; }))
        << terminal.bytes();
    EXPECT_NE(terminal.bytes().find(kGeometryQuestion), std::string::npos) << "the terminal was not asked";
    terminal.type("GS\r\r\r\r\r\rE");
    const TerminalScreen& shown = terminal.screen();
    ASSERT_TRUE(terminal.read_until([&] { return shown.text(c.lines - 1).find("(Q)uit.") != std::string::npos; }));
    ASSERT_FALSE(shown.images().empty());
    const int image_end = std::min(c.top + c.rows, c.lines - 1);  // a sixel keeps off the last line
    const int width_limit = c.terminal_columns == 80 ? 600 : 1000, height_limit = c.terminal_columns == 80 ? 400 : 700;
    int first_row = c.lines, last_row = -1;
    for (const TerminalImage& image : shown.images()) {
      EXPECT_EQ(image.column, c.left);
      EXPECT_EQ(image.width, c.columns * 8);
      if (*c.reply) {
        EXPECT_LE(image.width, width_limit);
      }
      first_row = std::min(first_row, image.row);
      last_row = std::max(last_row, image.row + image.height / 16 - 1);
    }
    EXPECT_EQ(first_row, c.top);
    EXPECT_EQ(last_row, image_end - 1);
    if (*c.reply) {
      EXPECT_LE((last_row - first_row + 1) * 16, height_limit);
    }
    // Around the images, the graph's blue; the title on its top row, the menu at the bottom.
    for (int r : {0, c.lines / 2, c.lines - 3})
      for (int col : {0, c.left - 1, c.left + c.columns, c.terminal_columns - 1}) {
        if (col < 0 || col >= c.terminal_columns || (r >= c.top && r < image_end && col >= c.left && col < c.left + c.columns)) continue;
        EXPECT_EQ(shown.cell(r, col).bg_kind, 1) << r << "," << col;  // sixels: texts in 256 colours
        EXPECT_EQ(shown.cell(r, col).bg, uint32_t(pc::terminal::xterm256_of(0x0000AA))) << r << "," << col;
      }
    EXPECT_EQ(shown.text(c.top).substr(size_t(c.left), 15), "ZQ Y_scale : R ");
    EXPECT_EQ(shown.text(c.lines - 2), "Select interactive graphic menu :");
  }
}

}  // namespace

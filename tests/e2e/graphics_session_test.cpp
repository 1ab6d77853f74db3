// Graphs of the real program: the headless <png FILE> pictures written in the
// working directory and read back, the mouse switched off by -m, and a graph in
// a real terminal (tmux) whose braille cells are compared with the raster of
// the same graph drawn headless.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pc/bitmap_font.h"
#include "pc/png_file.h"
#include "support/run_program.h"
#include "support/terminal_screen.h"

namespace {

// The dual sine of the signal generator, plotted.
const std::string kPlot = "GS<Enter><Enter><Enter><Enter><Enter><Enter>E";
constexpr uint32_t kBlue = 0x0000AA, kYellow = 0xFFFF55, kGreen = 0x55FF55;

// In screen mode 6 (640 x 200, 2 colours) the curve drawn in colour 2 shows,
// on the screen and in the hard copy: every column inside the plot has a lit
// pixel between its top and bottom edges. The options form sets printer 1 and
// screen mode 6.
TEST(GraphicsSession, TheCurveShowsInATwoColourMode) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  const std::string options = "O<Enter>16<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";
  ProgramRun run = run_program(dir, "-l", options + kPlot + "<png graph.png>HQ QY");
  ASSERT_EQ(run.status, 0) << run.errors;
  for (const char* name : {"graph.png", "zqhard000.png"}) {
    SCOPED_TRACE(name);
    pc::Picture picture;
    ASSERT_TRUE(pc::read_png(dir + "/" + name, &picture));
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 200);
    const uint32_t background = picture.at(320, 100);
    std::set<uint32_t> colours;
    for (uint32_t pixel : picture.pixels) colours.insert(pixel);
    EXPECT_LE(colours.size(), 2u);  // the texts are in the one foreground colour too
    for (int x = 150; x <= 550; x += 25) {
      int lit = 0;
      for (int y = 20; y < 140; ++y) lit += picture.at(x, y) != background;
      EXPECT_GT(lit, 0) << "column " << x;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(GraphicsSession, PngPicturesOfTheGraphAreWrittenWhereTheProgramRuns) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  ProgramRun run = run_program(dir, "-l", kPlot + "<png graph.png><dump>C<Right><Right><png cursor.png>QQ");
  ASSERT_EQ(run.status, 3) << run.errors;
  pc::Picture graph, cursor;
  ASSERT_TRUE(pc::read_png(dir + "/graph.png", &graph));
  ASSERT_TRUE(pc::read_png(dir + "/cursor.png", &cursor));
  ASSERT_EQ(graph.width, 640);
  ASSERT_EQ(graph.height, 480);  // headless: 640 x 480 with 60 rows of 8 x 8 cells
  // The title where the plot routine writes it, in the 8 x 8 font, yellow on blue.
  const pc::BitmapFont* font = pc::cp437_font(8);
  ASSERT_NE(font, nullptr);
  const std::string title = "ZQ Y_scale : R ";
  for (size_t i = 0; i < title.size(); ++i)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(graph.at(int(i) * 8 + x, y), font->pixel(uint8_t(title[i]), x, y) ? kYellow : kBlue) << i;
  // The raster holds the palette's colours only, the curve's among them.
  std::set<uint32_t> colours(graph.pixels.begin(), graph.pixels.end());
  EXPECT_EQ(colours, (std::set<uint32_t>{kBlue, kYellow, kGreen}));
  // The cursor picture differs in the cross-hair and in the two menu rows only.
  int changed_above = 0;
  for (int y = 0; y < 58 * 8; ++y)
    for (int x = 0; x < 640; ++x)
      if (graph.at(x, y) != cursor.at(x, y)) {
        ++changed_above;
        EXPECT_TRUE(std::abs(x - 330) <= 9 && std::abs(y - 248) <= 9) << x << "," << y;
      }
  EXPECT_GT(changed_above, 20);
}

TEST(GraphicsSession, TheMouseIsUsedUnlessSwitchedOff) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  for (const char* args : {"-l", "-lm"}) {
    ProgramRun run = run_program(dir, args, "<mouse 10 10 0>" + kPlot + "C<dump>");
    ASSERT_EQ(run.status, 3) << args << run.errors;
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 1u);
    const std::string hint = std::string(args) == "-l" ? "Use the mouse, then <LeftButton>, or <RightButton> to Quit"
                                                       : "Move cursor using [ Arrows, or <SHIFT> Arrows ], then <RETURN>, or (Q)uit";
    const std::vector<std::string>& shown = screens.front();
    ASSERT_EQ(shown.size(), 61u);
    EXPECT_EQ(shown[59], hint) << args;
  }
}

// ---- In tmux ---------------------------------------------------------------------

class GraphInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
    write_file(dir_ + "/tmux.conf", "set -g remain-on-exit on\nset -g default-terminal xterm-256color\n"
                                    "set -g status off\n");
  }
  void TearDown() override {
    if (!dir_.empty()) tmux("kill-server");
  }
  std::string tmux(const std::string& arguments) {
    return run_command("tmux -S " + dir_ + "/tmux.socket -f " + dir_ + "/tmux.conf " + arguments + " 2>&1");
  }
  std::string wait_for(const std::string& text) {
    std::string pane;
    for (int i = 0; i < 200; ++i) {
      pane = tmux("capture-pane -p -t graph");
      if (pane.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pane;
  }
  // The pane read by the test terminal, row by row.
  TerminalScreen capture(int columns, int rows) {
    TerminalScreen screen(columns, rows);
    const std::string captured = tmux("capture-pane -p -e -t graph");
    int row = 0;
    size_t start = 0;
    while (start <= captured.size() && row < rows) {
      size_t end = captured.find('\n', start);
      if (end == std::string::npos) end = captured.size();
      screen.feed("\x1B[" + std::to_string(row + 1) + ";1H" + captured.substr(start, end - start));
      start = end + 1;
      ++row;
    }
    return screen;
  }
  std::string dir_;
};

TEST_F(GraphInTmux, BrailleCellsShowTheRasterAndTheCursorReadoutFollowsEachStep) {
  // 80 x 60: the same 640 x 480 screen with 60 rows as headless, cell for cell.
  ProgramRun headless = run_program(dir_, "-lm", kPlot + "<png graph.png>");
  pc::Picture raster;
  ASSERT_TRUE(pc::read_png(dir_ + "/graph.png", &raster));
  ASSERT_EQ(raster.width, 640);

  const std::string command = "cd " + dir_ + " && CORVANE_DISPLAY=terminal CORVANE_GRAPHICS=braille " +
                              std::string(CORVANE_BINARY) + " -lm";
  tmux("new-session -d -s graph -x 80 -y 60 '" + command + "'");
  ASSERT_NE(wait_for("Select main menu :").find("Select main menu :"), std::string::npos);
  tmux("send-keys -t graph G S Enter Enter Enter Enter Enter Enter E");
  ASSERT_NE(wait_for("(Q)uit.").find("(Q)uit."), std::string::npos);
  // The graph is whole when two captures in a row agree.
  std::string last, now;
  for (int i = 0; i < 100 && (now = tmux("capture-pane -p -e -t graph")) != last; ++i) {
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  TerminalScreen shown = capture(80, 60);
  EXPECT_EQ(shown.text(0).substr(0, 25), "ZQ Y_scale : R Dual sinus");
  int lit_dots = 0, braille_cells = 0;
  static const int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  for (int r = 0; r < 58; ++r)
    for (int c = 0; c < 80; ++c) {
      const char32_t ch = shown.cell(r, c).ch;
      if (ch != U' ' && (ch < 0x2800 || ch > 0x28FF)) continue;  // a text cell
      ++braille_cells;
      const int dots = ch == U' ' ? 0 : int(ch - 0x2800);
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 2; ++i) {
          bool lit = false;
          for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) lit = lit || raster.at(c * 8 + i * 4 + x, r * 8 + j * 2 + y) != kBlue;
          ASSERT_EQ(bool(dots & kBit[j][i]), lit) << "dot " << i << "," << j << " of cell " << r << "," << c;
          lit_dots += lit;
        }
    }
  EXPECT_GT(braille_cells, 3000);
  EXPECT_GT(lit_dots, 500);

  // Each cursor step shows its readout at once.
  tmux("send-keys -t graph C Right");
  std::string pane = wait_for("Cursor X =");
  ASSERT_NE(pane.find("Cursor X ="), std::string::npos) << pane;
  const std::string first = capture(80, 60).text(59);
  tmux("send-keys -t graph Right");
  std::string second;
  for (int i = 0; i < 100 && (second = capture(80, 60).text(59)) == first; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(second, first);
  EXPECT_EQ(second.substr(0, 10), "Cursor X =");
}

// The terminal's mouse reports (what xterm sends, typed into the pane) move the
// pointer of the cursor mode, and the right button leaves it.
TEST_F(GraphInTmux, MouseReportsMoveThePointerAndTheRightButtonLeaves) {
  const std::string command = "cd " + dir_ + " && CORVANE_DISPLAY=terminal " + std::string(CORVANE_BINARY) + " -l";
  tmux("new-session -d -s graph -x 80 -y 25 '" + command + "'");
  ASSERT_NE(wait_for("Select main menu :").find("Select main menu :"), std::string::npos);
  tmux("send-keys -t graph G S Enter Enter Enter Enter Enter Enter E");
  ASSERT_NE(wait_for("(Q)uit.").find("(Q)uit."), std::string::npos);
  tmux("send-keys -t graph C");
  ASSERT_NE(wait_for("Use the mouse").find("Use the mouse, then <LeftButton>"), std::string::npos);
  tmux("send-keys -t graph -l '\x1B[<35;30;10M'");  // moved to column 30, row 10
  std::string pane = wait_for("Cursor X =");
  ASSERT_NE(pane.find("Cursor X ="), std::string::npos) << pane;
  const std::string first = pane.substr(pane.find("Cursor X ="), 45);
  tmux("send-keys -t graph -l '\x1B[<35;40;10M'");  // ten columns right
  for (int i = 0; i < 100 && (pane = wait_for("Cursor X =")).find(first) != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(pane.find(first), std::string::npos) << pane;
  tmux("send-keys -t graph -l '\x1B[<2;40;10M\x1B[<2;40;10m'");  // the right button
  pane = wait_for("Select interactive graphic menu :");
  EXPECT_NE(pane.find("Select interactive graphic menu :"), std::string::npos) << pane;
}

// What the program writes to the pane, raw (tmux passes no kitty image on, so
// the bytes are read): a kitty graph's images are deleted, and the mouse
// reports turned off, when the graph is left, at the exit and after a crash.
TEST_F(GraphInTmux, KittyImagesAndMouseReportsEndWithTheGraphAndTheProgram) {
  struct Ending {
    const char* what;
    bool kill_it;  // else Q, the submenu's space, Q and Y
  };
  for (const Ending& ending : {Ending{"the exit question", false}, Ending{"SIGSEGV", true}}) {
    SCOPED_TRACE(ending.what);
    // The server of the last round must be gone: a new session asked of a
    // server that is still shutting down fails ("server exited unexpectedly").
    tmux("kill-server");
    for (int i = 0; i < 250 && tmux("list-sessions").find("no server running") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string raw = dir_ + "/raw-" + std::string(ending.kill_it ? "crash" : "exit");
    // The program starts once the pane's output is piped to the file.
    const std::string go = raw + "-go";
    const std::string command = "cd " + dir_ + " && while [ ! -e " + go + " ]; do sleep 0.05; done; " +
                                "exec env CORVANE_DISPLAY=terminal CORVANE_GRAPHICS=kitty " +
                                std::string(CORVANE_BINARY) + " -l";
    tmux("new-session -d -s graph -x 80 -y 25 '" + command + "'");
    tmux("pipe-pane -t graph 'cat > " + raw + "'");
    write_file(go, "");
    ASSERT_NE(wait_for("Select main menu :").find("Select main menu :"), std::string::npos);
    tmux("send-keys -t graph G S Enter Enter Enter Enter Enter Enter E");
    ASSERT_NE(wait_for("(Q)uit.").find("(Q)uit."), std::string::npos);
    std::string bytes;
    auto written = [&](const std::string& what, size_t from) {
      for (int i = 0; i < 200; ++i) {
        bytes = read_file(raw);
        if (bytes.find(what, from) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      return false;
    };
    ASSERT_TRUE(written("\x1B[?1006h", 0)) << "mouse reports on";
    ASSERT_TRUE(written("\x1B_Ga=T", 0)) << "kitty images sent";
    const size_t shown = bytes.rfind("\x1B_Ga=T");
    const std::string delete_all = "\x1B_Ga=d,d=A\x1B\\";
    if (ending.kill_it) {
      const std::string pid = tmux("display -p -t graph '#{pane_pid}'");
      ASSERT_EQ(kill(std::stoi(pid), SIGSEGV), 0);
    } else {
      tmux("send-keys -t graph Q");
      ASSERT_TRUE(written("Select Generation submenu", shown));
      EXPECT_NE(bytes.find(delete_all, shown), std::string::npos) << "images deleted when the graph is left";
      tmux("send-keys -t graph Space Q Y");
    }
    ASSERT_TRUE(written("\x1B[?1049l", shown)) << "the normal screen back";
    const size_t ended = bytes.rfind("\x1B[?1049l");
    auto after_the_images = [&](const std::string& what) {
      const size_t at = bytes.rfind(what, ended);
      return at != std::string::npos && at > shown;
    };
    EXPECT_TRUE(after_the_images("\x1B[?1006l")) << "mouse reports off at the end";
    EXPECT_TRUE(after_the_images(delete_all)) << "images deleted at the end";
  }
}

// The graph fills terminals of every size as far as the screen's shape allows,
// centred, in its background colour to the last cell, the menu rows on the
// terminal's last two; on an enlarged graph each Y label sits on its tick's
// row: the tick's dots in the cell after the label's blank.
TEST_F(GraphInTmux, TheGraphFillsTheTerminalWithItsLabelsBesideTheirTicks) {
  struct Case {
    int columns, lines;
    int title_row, title_column, graph_columns;  // the graph's top row, left column and width
    bool enlarged;
  };
  // Only taller than the PC's 30 rows: those rows centred, the menu rows at the bottom.
  const Case cases[] = {{80, 25, 0, 0, 80, false},    {100, 30, 0, 0, 80, false},   {80, 40, 5, 0, 80, false},
                        {80, 50, 10, 0, 80, false},   {120, 40, 0, 6, 107, true},   {132, 43, 0, 8, 115, true},
                        {160, 50, 0, 13, 133, true},  {200, 60, 0, 20, 160, true},  {250, 70, 0, 31, 187, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.lines);
    tmux("kill-server");
    for (int i = 0; i < 250 && tmux("list-sessions").find("no server running") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string command = "cd " + dir_ + " && CORVANE_DISPLAY=terminal CORVANE_GRAPHICS=braille " +
                                std::string(CORVANE_BINARY) + " -lm";
    tmux("new-session -d -s graph -x " + std::to_string(c.columns) + " -y " + std::to_string(c.lines) + " '" +
         command + "'");
    ASSERT_NE(wait_for("Select main menu :").find("Select main menu :"), std::string::npos);
    tmux("send-keys -t graph G S Enter Enter Enter Enter Enter Enter E");
    ASSERT_NE(wait_for("(Q)uit.").find("(Q)uit."), std::string::npos);
    std::string last, now;
    for (int i = 0; i < 100 && (now = tmux("capture-pane -p -e -N -t graph")) != last; ++i) {
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The capture's colours run on from line to line: fed as one stream.
    TerminalScreen shown(c.columns, c.lines);
    std::string stream;
    size_t start = 0;
    for (int row = 0; row < c.lines && start <= now.size(); ++row) {
      size_t end = now.find('\n', start);
      if (end == std::string::npos) end = now.size();
      stream += "\x1B[" + std::to_string(row + 1) + ";1H" + now.substr(start, end - start);
      start = end + 1;
    }
    shown.feed(stream);
    EXPECT_EQ(shown.text(c.title_row).substr(0, size_t(c.title_column) + 15), std::string(size_t(c.title_column), ' ') + "ZQ Y_scale : R ");
    EXPECT_EQ(shown.text(c.lines - 2), "Select interactive graphic menu :");
    EXPECT_EQ(shown.text(c.lines - 1).substr(0, 11), "(H)ardcopy,");
    const TerminalCell& title = shown.cell(c.title_row, c.title_column);
    for (int r = 0; r < c.lines; ++r)
      for (int col = 0; col < c.columns; ++col)
        ASSERT_TRUE(shown.cell(r, col).bg_kind == title.bg_kind && shown.cell(r, col).bg == title.bg)
            << "not the graph's background at " << r << "," << col;
    // The braille reaches as far right as the graph's area does, not beyond.
    int rightmost = -1;
    for (int r = 0; r < c.lines; ++r)
      for (int col = 0; col < c.columns; ++col)
        if (shown.cell(r, col).ch > 0x2800 && shown.cell(r, col).ch <= 0x28FF) rightmost = std::max(rightmost, col);
    EXPECT_LE(rightmost, c.title_column + c.graph_columns - 1);
    EXPECT_GE(rightmost, c.title_column + c.graph_columns - 1 - c.graph_columns / 6);
    if (!c.enlarged) continue;
    for (const char* label : {"-1.510", "-0.906", "-0.302", "0.302", "0.906", "1.510"}) {
      int row = -1, end = -1;
      for (int r = 0; r < c.lines && row < 0; ++r) {
        const std::string text = shown.text(r);
        const size_t at = text.find(std::string(label) + " ");
        if (at != std::string::npos && (at == 0 || text[at - 1] == ' ')) row = r, end = int(at + std::strlen(label));
      }
      ASSERT_GE(row, 0) << label;
      const char32_t tick = shown.cell(row, end + 1).ch, axis = shown.cell(row, end + 2).ch;
      EXPECT_TRUE(tick > 0x2800 && tick <= 0x28FF) << label << ": no tick beside it on row " << row;
      EXPECT_TRUE(axis > 0x2800 && axis <= 0x28FF) << label << ": no axis";
      EXPECT_EQ(shown.cell(row, end).ch, U' ') << label << " runs into the axis";
    }
  }
}

}  // namespace

// An error box raised while a graph is shown: drawn over the graph at the
// bottom of its text layer, answered there, and the graph whole again after A.
// Headless (its dumps and pictures) and in a real terminal (tmux); the window
// is checked beside the other window tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/png_file.h"
#include "support/run_program.h"
#include "support/tmux_pane.h"

namespace {

const std::string kSixEnters = "<Enter><Enter><Enter><Enter><Enter><Enter>";
// The dual sine in both memories, memory 0 divided by memory 1 (point 0 is
// 0/0: error 4, acknowledged), then the autoplot of the quotient, whose
// drawing raises error 4 again.
const std::string kDivisionThenAutoplot = "CGSM" + kSixEnters + "SAMGSM" + kSixEnters + "CCPDA PAM";
// The printer switched on in the options form, then the dual sine plotted.
const std::string kPrinterThenPlot = "O<Enter>1<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
                                     "GS" + kSixEnters + "E";
const std::string kBoxChoices = " (A)cknowledge  or  (H)elp ";

bool starts_with(const std::string& row, const std::string& head) { return row.rfind(head, 0) == 0; }

struct BoxOverGraph {
  const char* what;
  std::string keys;           // up to the box
  const char* code;
  const char* line;
  const char* after_redraw;   // what the redraw (R) needs: a box of its own to acknowledge
  bool broken_hard_copy;      // the hard copy's file cannot be written
};

TEST(ErrorBoxOverAGraph, StandsAtTheBottomOfTheGraphAndLeavesItWholeAfterA) {
  const BoxOverGraph cases[] = {
      {"a floating-point error while plotting", kDivisionThenAutoplot, "Code : #4",
       "A div_by_zero or floating point error has occured !", "A", false},
      {"a hard copy that cannot be written", kPrinterThenPlot + "H", "Code : #26",
       "I/O Error with file 'zqhard000.png' !", "", true},
  };
  for (const BoxOverGraph& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    setup_work_dir(dir);
    // The first hard copy's name leads nowhere: its picture cannot be written.
    if (c.broken_hard_copy) {
      ASSERT_EQ(symlink((dir + "/missing/picture").c_str(), (dir + "/zqhard000.png").c_str()), 0);
    }
    const ProgramRun run = run_program(dir, "-l", c.keys + "<png box.png><dump>A<png after.png><dump>R" +
                                                      c.after_redraw + "<png redrawn.png>");
    ASSERT_EQ(run.status, 3) << run.errors;
    const auto screens = run.screens();
    ASSERT_GE(screens.size(), 2u);
    // 640 x 480 with 60 rows: the box's six rows end at the last one.
    const std::vector<std::string>& box = screens[0];
    ASSERT_EQ(box.size(), 61u);
    EXPECT_TRUE(starts_with(box[0], "=== screen mode=18 rows=60 colum")) << box[0];
    EXPECT_TRUE(starts_with(box[1], "ZQ Y_scale : R ")) << box[1] << "the graph's title above the box";
    EXPECT_TRUE(starts_with(box[55], "┌ Error ─")) << box[55];
    EXPECT_EQ(box[57], "│ " + std::string(c.code) + std::string(77 - std::string(c.code).size(), ' ') + "│");
    EXPECT_EQ(box[58], "│ " + std::string(c.line) + std::string(77 - std::string(c.line).size(), ' ') + "│");
    EXPECT_NE(box[60].find(kBoxChoices), std::string::npos) << box[60];
    // After A: the graphic menu on its two rows again, no trace of the box.
    const std::vector<std::string>& after = screens[1];
    ASSERT_EQ(after.size(), 61u);
    for (const std::string& row : after) EXPECT_EQ(row.find("Code :"), std::string::npos) << row;
    EXPECT_EQ(after[59], "Select interactive graphic menu :");
    EXPECT_TRUE(starts_with(after[1], "ZQ Y_scale : R ")) << after[1];

    // The pictures: the box covers its rows only, and after A the graph is
    // pixel for pixel the one a fresh redraw makes.
    pc::Picture with_box, after_a, redrawn;
    ASSERT_TRUE(pc::read_png(dir + "/box.png", &with_box));
    ASSERT_TRUE(pc::read_png(dir + "/after.png", &after_a));
    ASSERT_TRUE(pc::read_png(dir + "/redrawn.png", &redrawn));
    ASSERT_EQ(with_box.width, 640);
    ASSERT_EQ(with_box.height, 480);
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (with_box.at(x, y) != after_a.at(x, y)) {
          if (y >= 54 * 8) ++inside;
          else ++outside;
        }
    EXPECT_EQ(outside, 0) << "the box changed the graph above its rows";
    EXPECT_GT(inside, 2000) << "the box is drawn in the picture";
    EXPECT_TRUE(after_a.pixels == redrawn.pixels) << "the graph after A differs from its redraw";
  }
}

// A zoom whose second corner lies left of and below the first empties the
// window: the graph ends there, and its box (error 7) is on the text screen.
TEST(ErrorBoxOverAGraph, AZoomThatEmptiesTheWindowEndsTheGraphBeforeItsBox) {
  const std::string dir = make_temp_dir();
  setup_work_dir(dir);
  const ProgramRun run = run_program(dir, "-l", "GS" + kSixEnters + "EZ<Enter>2222<Enter><dump>A<dump>");
  ASSERT_EQ(run.status, 3) << run.errors;
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  const std::vector<std::string>& box = screens[0];
  ASSERT_EQ(box.size(), 26u);
  EXPECT_TRUE(starts_with(box[0], "=== screen mode=3 ")) << box[0];
  EXPECT_TRUE(starts_with(box[22], "│ Code : #7 ")) << box[22];
  EXPECT_TRUE(starts_with(box[23], "│ Error code #2 occured into 'plot_graph'")) << box[23];
  bool menu = false;
  for (const std::string& row : screens[1]) menu |= row.find("Select Generation submenu") != std::string::npos;
  EXPECT_TRUE(menu) << "after A, the submenu the graph was started from";
}

// The terminal column of a byte offset of a captured row (UTF-8).
int column_at(const std::string& row, size_t offset) {
  int column = 0;
  for (size_t i = 0; i < offset && i < row.size(); ++i) column += (static_cast<unsigned char>(row[i]) & 0xC0) != 0x80;
  return column;
}

// The characters of a captured row from a terminal column on.
std::string from_column(const std::string& row, int column) {
  size_t i = 0;
  for (int c = 0; c < column && i < row.size(); ++c)
    do ++i;
    while (i < row.size() && (static_cast<unsigned char>(row[i]) & 0xC0) == 0x80);
  return row.substr(i);
}

// In a terminal of 80 x 25 the graph has 25 rows and the box stands on the
// last six of them, as on the text screen; on a larger terminal the graph is
// enlarged and the box stays whole, its rows one under the other at the
// terminal's bottom, centred across it. Only A answers it.
TEST(ErrorBoxOverAGraph, IsShownAndAnsweredInATerminal) {
  if (TmuxPane::tmux_missing()) GTEST_SKIP() << "tmux is not installed";
  struct Size {
    int columns, lines;
  };
  for (const Size size : {Size{80, 25}, Size{160, 50}, Size{200, 60}}) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.lines);
    TmuxPane pane;
    const std::string dir = pane.directory() + "/work";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    setup_work_dir(dir);
    pane.start("cd " + dir + " && CORVANE_DISPLAY=terminal CORVANE_GRAPHICS=symbols " + std::string(CORVANE_BINARY) +
                   " -l; echo status $?; exec sleep 600",
               size.columns, size.lines);
    ASSERT_TRUE(pane.wait_for_text("Select main menu :")) << pane.capture();
    const char* const keys[] = {"C G S M", "Enter Enter Enter Enter Enter Enter", "S A M", "G S M",
                                "Enter Enter Enter Enter Enter Enter", "C C P D A Space", "P A M"};
    for (const char* k : keys) pane.send_keys(k);
    ASSERT_TRUE(TmuxPane::wait_for([&] {
      const std::string shown = pane.capture();
      return shown.find(kBoxChoices) != std::string::npos && shown.find("ZQ Y_scale") != std::string::npos;
    })) << pane.capture();
    std::vector<std::string> rows = pane.screen();
    ASSERT_GE(int(rows.size()), size.lines);
    if (size.columns == 80) {
      EXPECT_TRUE(starts_with(rows[0], "ZQ Y_scale : R ")) << rows[0];
    } else {
      EXPECT_NE(rows[0].find("ZQ Y_scale : R "), std::string::npos) << rows[0];
    }
    const int top = size.lines - 6, left = (size.columns - 80) / 2;
    const size_t corner = rows[size_t(top)].find("┌ Error ─");
    ASSERT_NE(corner, std::string::npos) << pane.capture();
    EXPECT_EQ(column_at(rows[size_t(top)], corner), left) << rows[size_t(top)];
    // Its rows one under the other, its borders in line.
    const char* const lefts[] = {"┌", "│", "│", "│", "│", "└"};
    const char* const rights[] = {"┐", "│", "│", "│", "│", "┘"};
    for (int r = 0; r < 6; ++r) {
      const std::string row = from_column(rows[size_t(top + r)], left);
      EXPECT_TRUE(starts_with(row, lefts[r])) << "box row " << r << ": " << rows[size_t(top + r)];
      EXPECT_TRUE(starts_with(from_column(row, 79), rights[r])) << "box row " << r << ": " << rows[size_t(top + r)];
    }
    EXPECT_TRUE(starts_with(from_column(rows[size_t(top + 2)], left), "│ Code : #4   ")) << rows[size_t(top + 2)];
    EXPECT_NE(rows[size_t(size.lines - 1)].find(kBoxChoices), std::string::npos) << pane.capture();
    pane.send_keys("A");
    ASSERT_TRUE(TmuxPane::wait_for([&] {
      const std::string shown = pane.capture();
      return shown.find("Code : #4") == std::string::npos && shown.find("(Q)uit.") != std::string::npos;
    })) << pane.capture();
    rows = pane.screen();
    EXPECT_TRUE(starts_with(rows[size_t(size.lines - 2)], "Select interactive graphic menu :")) << rows[size_t(size.lines - 2)];
    EXPECT_NE(rows[0].find("ZQ Y_scale : R "), std::string::npos) << rows[0];
    for (const std::string& row : rows) EXPECT_EQ(row.find("┌ Error"), std::string::npos) << row;
    // The graph goes on: Q leaves it for the command mode it was started from.
    pane.send_keys("Q");
    EXPECT_TRUE(pane.wait_for_text("Enter a command ( HLP to obtain help ! ) :")) << pane.capture();
    EXPECT_EQ(pane.capture().find("status"), std::string::npos) << pane.capture();
  }
}

}  // namespace

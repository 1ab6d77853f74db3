// Windows on the screen: position checks, borders of the line sets, border
// messages, printing with wrap and the last-row rule, writing at a position,
// overlapping and closing (the screen comes back exactly), and the services the
// form library uses.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

pc::Cell at(int column, int row) { return pc::text_page(0)[row * pc::kTextColumns + column]; }

std::string text_at(int column, int row, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) s += static_cast<char>(at(column + i, row).ch);
  return s;
}

std::vector<pc::Cell> page_copy() {
  const pc::Cell* p = pc::text_page(0);
  return std::vector<pc::Cell>(p, p + pc::kTextColumns * pc::kTextRows);
}

bool same_cells(const std::vector<pc::Cell>& a, const std::vector<pc::Cell>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return true;
}

// A console with something on every row, in a few attributes.
void scribble_console() {
  pc::Cell* p = pc::text_page(0);
  for (int i = 0; i < pc::kTextColumns * pc::kTextRows; ++i)
    p[i] = pc::Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(1 + i % 7)};
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::start_headless("");
    pc::set_video_mode(3);
    w_reset();
    k_reset();
  }
  void TearDown() override {
    w_reset();
    k_reset();
  }
};

TEST_F(WindowTest, PositionAndSizeChecks) {
  struct Case {
    int column, row, width, height;
    int border_type, shadow;
    int error;  // 0: the window opens
  } cases[] = {
      {1, 1, 78, 23, 0, 0, 0},    // fits an 80 x 25 screen exactly with its border
      {0, 1, 10, 3, 0, 0, 18},    // the border would lie left of the screen
      {1, 0, 10, 3, 0, 0, 18},
      {1, 1, 79, 23, 0, 0, 18},   // the right border would lie past column 79
      {1, 1, 78, 24, 0, 0, 18},
      {0, 0, 80, 25, -1, 0, 0},   // without a border the whole screen is usable
      {0, 0, 81, 25, -1, 0, 18},
      {1, 1, 78, 23, 0, 1, 18},   // a shadow needs one more cell right and below
      {1, 1, 77, 22, 0, 1, 0},
      {5, 5, 0, 3, 0, 0, 16},
      {5, 5, 3, 0, 0, 0, 16},
      {1, 1, INT_MAX, 3, 0, 0, 18},  // sizes too big to add up in 32 bits still report 18
      {1, 1, 3, INT_MAX, 0, 0, 18},
      {INT_MAX, 1, 3, 3, 0, 0, 18},
      {1, INT_MAX, 3, 3, 0, 1, 18},
      {-1, 0, 5, 5, -1, 0, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " " << c.width << "x" << c.height
                                    << " border " << c.border_type << " shadow " << c.shadow);
    w_reset();
    k_reset();
    d_change(14, c.border_type);
    d_change(39, c.shadow);
    scribble_console();
    const auto before = page_copy();
    if (c.error != 0) k_addkey('r');  // the answer to the error box
    const WindowHandle w = w_open(c.column, c.row, c.width, c.height);
    if (c.error == 0) {
      EXPECT_NE(w, kNoWindow);
      EXPECT_EQ(w_current(), w);
      EXPECT_EQ(w_last_error(), 0);
    } else {
      EXPECT_EQ(w, kNoWindow);
      EXPECT_EQ(w_last_error(), c.error);
      EXPECT_EQ(w_failing_function(), 28);  // w_open
      EXPECT_EQ(w_current(), kNoWindow);    // no window left behind
      EXPECT_TRUE(same_cells(page_copy(), before));
    }
  }
}

TEST_F(WindowTest, BordersOfTheLineSets) {
  struct Case {
    int border_type;
    uint8_t top_left, top, top_right, right, bottom_right, bottom, bottom_left, left;
  } cases[] = {
      {0x0000, 0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},  // all single
      {0x0F00, 0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA},  // all double
      {0x0800, 0xD5, 0xCD, 0xB8, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3},  // double top
      {0x0500, 0xD6, 0xC4, 0xB7, 0xBA, 0xBD, 0xC4, 0xD3, 0xBA},  // double sides
      {0x0A00, 0xD5, 0xCD, 0xB8, 0xB3, 0xBE, 0xCD, 0xD4, 0xB3},  // double top and bottom
      {0x0300, 0xD6, 0xC4, 0xBF, 0xB3, 0xBE, 0xCD, 0xC8, 0xBA},  // double bottom and left
      {0x00B1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // one character all round
  };
  const int col = 10, row = 5, width = 20, height = 4;
  const int left = col - 1, right = col + width, top = row - 1, bottom = row + height;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "border type " << std::hex << c.border_type);
    w_reset();
    d_change(14, c.border_type);
    d_change(15, 0x1E);
    const WindowHandle w = w_open(col, row, width, height);
    ASSERT_NE(w, kNoWindow);
    EXPECT_EQ(at(left, top).ch, c.top_left);
    EXPECT_EQ(at(right, top).ch, c.top_right);
    EXPECT_EQ(at(right, bottom).ch, c.bottom_right);
    EXPECT_EQ(at(left, bottom).ch, c.bottom_left);
    for (int x = col; x < right; ++x) {
      EXPECT_EQ(at(x, top).ch, c.top) << x;
      EXPECT_EQ(at(x, bottom).ch, c.bottom) << x;
      EXPECT_EQ(at(x, top).attr, 0x1E);
    }
    for (int y = row; y < bottom; ++y) {
      EXPECT_EQ(at(left, y).ch, c.left) << y;
      EXPECT_EQ(at(right, y).ch, c.right) << y;
      EXPECT_EQ(at(right, y).attr, 0x1E);
    }
    // Just outside the frame is the desktop (fill character 0x20 in 0x70 by default).
    EXPECT_EQ(at(left - 1, row).ch, 0x20);
    EXPECT_EQ(at(left - 1, row).attr, 0x70);
    EXPECT_EQ(at(col, bottom + 1).attr, 0x70);
  }
}

TEST_F(WindowTest, InteriorTakesTheClearCharacterInTheWindowAttribute) {
  d_change(59, '.');
  d_change(20, 0x1F);
  const WindowHandle w = w_open(3, 2, 4, 2);
  ASSERT_NE(w, kNoWindow);
  for (int y = 2; y < 4; ++y)
    for (int x = 3; x < 7; ++x) {
      EXPECT_EQ(at(x, y).ch, '.');
      EXPECT_EQ(at(x, y).attr, 0x1F);
    }
  EXPECT_EQ(w_info(w, 19), 0x1F);
}

TEST_F(WindowTest, TitlePositionsAndAttributes) {
  const int col = 10, row = 5, width = 20;
  const char* title = " Ab ";
  const int length = 4;
  struct Case {
    const char* name;
    bool startup_defaults;  // the main program's 43 = 0, 17 = 17, 16 = 0x70
    int position;           // -1: leave default 17 alone
    int start;              // expected first screen column of the title
    uint8_t attr;
  } cases[] = {
      {"initial defaults: centred, bright white", false, -1, col + (width - length) / 2, 0x0F},
      {"start-up defaults: from the left corner", true, -1, col, 0x70},
      {"position 18: ends before the right corner", false, 18, col + width - length, 0x0F},
      {"any other code centres", false, 3, col + (width - length) / 2, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_reset();
    if (c.startup_defaults) {
      d_change(43, 0);
      d_change(17, 17);
      d_change(16, 0x70);
    }
    if (c.position >= 0) d_change(17, c.position);
    const WindowHandle w = w_open(col, row, width, 3);
    ASSERT_EQ(w_umessage(w, title), 0);
    EXPECT_EQ(text_at(c.start, row - 1, length), title);
    for (int i = 0; i < length; ++i) EXPECT_EQ(at(c.start + i, row - 1).attr, c.attr);
    // The edge not covered by the title keeps its line in the border attribute.
    const int free_cell = c.start == col ? col + width - 1 : col;
    EXPECT_EQ(at(free_cell, row - 1).ch, 0xC4);
    EXPECT_EQ(at(free_cell, row - 1).attr, 0x70);
  }
}

TEST_F(WindowTest, BottomMessageUsesItsOwnDefaults) {
  d_change(18, 0x1E);
  d_change(19, 17);
  const WindowHandle w = w_open(10, 5, 40, 3);
  ASSERT_EQ(w_lmessage(w, " Strike any key "), 0);
  EXPECT_EQ(text_at(10, 8, 16), " Strike any key ");
  EXPECT_EQ(at(10, 8).attr, 0x1E);
  // The defaults at the time of the call count, not later changes.
  d_change(18, 0x4F);
  w_print(w, "x");
  EXPECT_EQ(at(10, 8).attr, 0x1E);
}

TEST_F(WindowTest, MessageLengthLimitAndRemoval) {
  const int col = 10, row = 5, width = 8;
  const WindowHandle w = w_open(col, row, width, 2);
  ASSERT_EQ(w_umessage(w, "12345678"), 0);  // exactly the width: fills the edge
  EXPECT_EQ(text_at(col, row - 1, width), "12345678");
  EXPECT_EQ(at(col - 1, row - 1).ch, 0xDA);
  EXPECT_EQ(at(col + width, row - 1).ch, 0xBF);

  k_addkey('r');
  EXPECT_EQ(w_umessage(w, "123456789"), -1);
  EXPECT_EQ(w_last_error(), 10);
  EXPECT_EQ(w_failing_function(), 44);
  EXPECT_EQ(text_at(col, row - 1, width), "12345678");  // the old title stays

  k_addkey('r');
  EXPECT_EQ(w_lmessage(w, "too long!"), -1);
  EXPECT_EQ(w_last_error(), 10);
  EXPECT_EQ(w_failing_function(), 26);

  ASSERT_EQ(w_umessage(w, nullptr), 0);
  for (int x = col; x < col + width; ++x) EXPECT_EQ(at(x, row - 1).ch, 0xC4);
}

TEST_F(WindowTest, MessageOnAWindowWithoutBorderReports9) {
  d_change(14, -1);
  const WindowHandle w = w_open(0, 0, 10, 2);
  ASSERT_NE(w, kNoWindow);
  EXPECT_EQ(w_info(w, 8), 0);
  k_addkey('r');
  EXPECT_EQ(w_umessage(w, "x"), -1);
  EXPECT_EQ(w_last_error(), 9);
}

// Printing into a 5 x 3 window; rows are read back from the screen.
TEST_F(WindowTest, PrintingWrapsBacksUpAndStopsOnTheLastRow) {
  struct Case {
    const char* name;
    bool wrap, scroll;
    int start_column, start_row;
    const char* text;
    const char* rows[3];
    int column, row;  // the cursor afterwards
  } cases[] = {
      {"one more than the width wraps", true, false, 0, 0, "abcdef", {"abcde", "f    ", "     "}, 1, 1},
      {"line feed on the last row stays there", true, false, 2, 2, "x\n", {"     ", "     ", "  x  "}, 0, 2},
      {"wrap past the last cell stays on the last row", true, false, 3, 2, "xyz",
       {"     ", "     ", "z  xy"}, 1, 2},
      {"scrolling window moves up", true, true, 0, 1, "ab\ncd\nef", {"ab   ", "cd   ", "ef   "}, 2, 2},
      {"scrolling on wrap", true, true, 3, 2, "xyz", {"     ", "   xy", "z    "}, 1, 2},
      {"no wrap: the last column is overwritten", false, false, 0, 0, "abcdefg", {"abcdg", "     ", "     "}, 4, 0},
      {"carriage return", true, false, 0, 0, "abc\rX", {"Xbc  ", "     ", "     "}, 1, 0},
      {"backspace at column 0 goes up with wrap", true, false, 0, 1, "\bQ", {"    Q", "     ", "     "}, 0, 1},
      {"backspace at column 0 stays without wrap", false, false, 0, 1, "\bQ", {"     ", "Q    ", "     "}, 1, 1},
      {"backspace on row 0 stays", true, false, 0, 0, "\bQ", {"Q    ", "     ", "     "}, 1, 0},
      {"backspace steps left", true, false, 3, 0, "\b\bQ", {" Q   ", "     ", "     "}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w_reset();
    d_change(22, c.wrap ? 1 : 0);
    d_change(23, c.scroll ? 1 : 0);
    const WindowHandle w = w_open(20, 10, 5, 3);
    ASSERT_EQ(w_poscurs(w, c.start_column, c.start_row), 0);
    EXPECT_EQ(w_print(w, c.text), static_cast<int>(std::strlen(c.text)));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(text_at(20, 10 + r, 5), c.rows[r]) << "row " << r;
    EXPECT_EQ(w_info(w, 6), c.column);
    EXPECT_EQ(w_info(w, 7), c.row);
    EXPECT_EQ(at(20, 10).attr, 0x70);
  }
}

TEST_F(WindowTest, PrintlEndsTheLineAndPrintfFormats) {
  const WindowHandle w = w_open(5, 5, 30, 4);
  EXPECT_EQ(w_printl(w, "one"), 3);
  EXPECT_EQ(w_info(w, 6), 0);
  EXPECT_EQ(w_info(w, 7), 1);
  EXPECT_EQ(w_printf(w, " Code : #%-d", 42), 11);
  EXPECT_EQ(text_at(5, 6, 12), " Code : #42 ");
  EXPECT_EQ(w_info(w, 6), 11);
  EXPECT_EQ(w_printf(w, "\n %s", "Line"), 6);
  EXPECT_EQ(text_at(5, 7, 6), " Line ");
}

TEST_F(WindowTest, PrintfOutputIsCutAt255Characters) {
  d_change(14, -1);
  const WindowHandle w = w_open(0, 0, 80, 25);
  std::string long_text;
  for (int i = 0; i < 400; ++i) long_text += static_cast<char>('a' + i % 26);
  EXPECT_EQ(w_printf(w, "%s", long_text.c_str()), 255);
  const int last = 254;  // index of the last character kept
  EXPECT_EQ(at(last % 80, last / 80).ch, static_cast<uint8_t>(long_text[last]));
  EXPECT_EQ(at((last + 1) % 80, (last + 1) / 80).ch, ' ');
  EXPECT_EQ(w_info(w, 6), 255 % 80);
  EXPECT_EQ(w_info(w, 7), 255 / 80);
}

TEST_F(WindowTest, PutsatChecksTheBufferAndLeavesTheCursor) {
  d_change(20, 0x2A);
  const WindowHandle w = w_open(30, 8, 10, 3);
  ASSERT_EQ(w_poscurs(w, 2, 1), 0);
  EXPECT_EQ(w_putsat(w, 0, 2, "0123456789"), 0);  // exactly the width
  EXPECT_EQ(text_at(30, 10, 10), "0123456789");
  EXPECT_EQ(at(39, 10).attr, 0x2A);
  EXPECT_EQ(w_info(w, 6), 2);
  EXPECT_EQ(w_info(w, 7), 1);
  struct Case { int column, row; const char* text; } bad[] = {
      {1, 0, "0123456789"}, {0, 3, "x"}, {-1, 0, "x"}, {0, -1, "x"}, {10, 0, "x"},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    k_addkey('r');
    EXPECT_EQ(w_putsat(w, c.column, c.row, c.text), -1);
    EXPECT_EQ(w_last_error(), 21);
    EXPECT_EQ(w_failing_function(), 38);
  }
  EXPECT_EQ(text_at(30, 8, 10), "          ");
}

TEST_F(WindowTest, PoscursChecksTheBuffer) {
  const WindowHandle w = w_open(30, 8, 10, 3);
  EXPECT_EQ(w_poscurs(w, 9, 2), 0);
  struct Case { int column, row; } bad[] = {{10, 0}, {0, 3}, {-1, 0}, {0, -1}};
  for (const Case& c : bad) {
    SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
    k_addkey('r');
    EXPECT_EQ(w_poscurs(w, c.column, c.row), -1);
    EXPECT_EQ(w_last_error(), 11);
  }
  EXPECT_EQ(w_info(w, 6), 9);
  EXPECT_EQ(w_info(w, 7), 2);
}

TEST_F(WindowTest, InfoItems) {
  d_change(23, 1);
  const WindowHandle w = w_open(12, 7, 33, 4);
  w_poscurs(w, 5, 3);
  struct Case { int item, value; } cases[] = {
      {0, 0}, {1, 0}, {2, 33}, {3, 4}, {4, 33}, {5, 4}, {6, 5}, {7, 3}, {8, 1}, {16, 1},
      {17, 12}, {18, 7}, {19, 0x70}, {20, 0}, {22, 1}, {10, -1}, {15, -1}, {23, -1}, {-1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(w_info(w, c.item), c.value) << "item " << c.item;
}

TEST_F(WindowTest, ClosingTheLastWindowRestoresTheConsoleExactly) {
  d_change(43, 0);  // the saved screen forms the desktop
  scribble_console();
  pc::set_cursor(0, 17, 33);
  pc::set_cursor_shape(2, 9);
  const auto before = page_copy();

  const WindowHandle a = w_open(5, 3, 30, 10);
  w_umessage(a, " A ");
  w_print(a, "lower window");
  const WindowHandle b = w_open(20, 8, 40, 10);
  w_print(b, "upper window");
  w_place_cursor(b, 0, 0, true);
  // Outside the windows the console shows through.
  EXPECT_EQ(at(0, 0).ch, before[0].ch);
  EXPECT_EQ(at(79, 24).attr, before[24 * 80 + 79].attr);

  ASSERT_EQ(w_close(b), 0);
  // What b covered of a is back; what it covered of the console too.
  EXPECT_EQ(text_at(5, 3, 12), "lower window");
  EXPECT_EQ(at(50, 15).ch, before[15 * 80 + 50].ch);
  EXPECT_EQ(at(50, 15).attr, before[15 * 80 + 50].attr);

  ASSERT_EQ(w_close(a), 0);
  EXPECT_TRUE(same_cells(page_copy(), before));
  int r = -1, c = -1, s = -1, e = -1;
  pc::get_cursor(0, &r, &c);
  pc::get_cursor_shape(&s, &e);
  EXPECT_EQ(r, 17);
  EXPECT_EQ(c, 33);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 9);

  // The next window saves the console as it is then.
  pc::text_page(0)[0] = pc::Cell{'#', 0x4E};
  const auto later = page_copy();
  const WindowHandle d = w_open(10, 10, 5, 5);
  w_closeall();
  EXPECT_FALSE(w_is_open(d));
  EXPECT_TRUE(same_cells(page_copy(), later));
}

TEST_F(WindowTest, WithoutASavedScreenClosingClearsTheConsole) {
  d_change(2, 0);
  d_change(43, 0);  // no saved screen: the fill forms the desktop anyway
  scribble_console();
  const WindowHandle w = w_open(5, 5, 10, 3);
  EXPECT_EQ(at(0, 0).ch, 0x20);
  EXPECT_EQ(at(0, 0).attr, 0x70);
  w_close(w);
  for (const pc::Cell& cell : page_copy()) {
    EXPECT_EQ(cell.ch, ' ');
    EXPECT_EQ(cell.attr, 7);
  }
}

TEST_F(WindowTest, DesktopFillOrSavedScreen) {
  scribble_console();
  const auto before = page_copy();
  d_change(44, 0xB0);
  d_change(45, 0x17);
  WindowHandle w = w_open(5, 5, 10, 3);
  EXPECT_EQ(at(0, 24).ch, 0xB0);
  EXPECT_EQ(at(0, 24).attr, 0x17);
  w_close(w);
  d_change(43, 0);
  w = w_open(5, 5, 10, 3);
  EXPECT_EQ(at(0, 24).ch, before[24 * 80].ch);
  EXPECT_EQ(at(0, 24).attr, before[24 * 80].attr);
}

TEST_F(WindowTest, StaleHandlesReport8AndAreNeverReused) {
  const WindowHandle a = w_open(5, 5, 10, 3);
  const WindowHandle keep = w_open(40, 5, 10, 3);
  w_print(keep, "kept");
  ASSERT_EQ(w_close(a), 0);
  const WindowHandle b = w_open(5, 5, 10, 3);
  EXPECT_NE(b, a);
  k_addkey('r');
  EXPECT_EQ(w_close(a), -1);
  EXPECT_EQ(w_last_error(), 8);
  EXPECT_EQ(w_failing_function(), 7);
  EXPECT_TRUE(w_is_open(b));
  EXPECT_EQ(text_at(40, 5, 4), "kept");
}

TEST_F(WindowTest, EveryOperationChecksItsHandle) {
  using Op = int (*)(WindowHandle);
  struct Case { const char* name; Op op; int function; } cases[] = {
      {"w_close", [](WindowHandle w) { return w_close(w); }, 7},
      {"w_umessage", [](WindowHandle w) { return w_umessage(w, "t"); }, 44},
      {"w_lmessage", [](WindowHandle w) { return w_lmessage(w, "t"); }, 26},
      {"w_putsat", [](WindowHandle w) { return w_putsat(w, 0, 0, "t"); }, 38},
      {"w_poscurs", [](WindowHandle w) { return w_poscurs(w, 0, 0); }, 32},
      {"w_print", [](WindowHandle w) { return w_print(w, "t"); }, 33},
      {"w_printf", [](WindowHandle w) { return w_printf(w, "%d", 1); }, 35},
      {"w_printl", [](WindowHandle w) { return w_printl(w, "t"); }, 36},
      {"w_info", [](WindowHandle w) { return w_info(w, 2); }, 19},
      {"w_on", [](WindowHandle w) { return w_on(w); }, 30},
  };
  const WindowHandle open = w_open(5, 5, 10, 3);
  const WindowHandle closed = w_open(30, 5, 10, 3);
  w_close(closed);
  for (const Case& c : cases) {
    for (WindowHandle bad : {closed, kNoWindow, open + 1000}) {
      SCOPED_TRACE(testing::Message() << c.name << " handle " << bad);
      k_addkey('r');
      EXPECT_EQ(c.op(bad), -1);
      EXPECT_EQ(w_last_error(), 8);
      EXPECT_EQ(w_failing_function(), c.function);
    }
  }
  EXPECT_TRUE(w_is_open(open));
}

TEST_F(WindowTest, HiddenWindowAppearsWithWOn) {
  const auto before = page_copy();
  d_change(21, 0);
  d_change(43, 0);
  const WindowHandle w = w_open(5, 5, 10, 3);
  w_print(w, "hidden");
  EXPECT_EQ(w_info(w, 16), 0);
  EXPECT_TRUE(same_cells(page_copy(), before));
  ASSERT_EQ(w_on(w), 0);
  EXPECT_EQ(w_info(w, 16), 1);
  EXPECT_EQ(text_at(5, 5, 6), "hidden");
}

TEST_F(WindowTest, ShadowDarkensTheCellsBesideTheFrame) {
  d_change(39, 1);
  d_change(40, 0x08);
  d_change(43, 0);
  scribble_console();
  const auto before = page_copy();
  const WindowHandle w = w_open(10, 5, 6, 2);  // frame 9..16 x 4..7
  ASSERT_NE(w, kNoWindow);
  EXPECT_EQ(w_info(w, 20), 1);
  for (int y = 5; y <= 8; ++y) {
    EXPECT_EQ(at(17, y).attr, 0x08) << y;
    EXPECT_EQ(at(17, y).ch, before[y * 80 + 17].ch) << y;
  }
  for (int x = 10; x <= 17; ++x) EXPECT_EQ(at(x, 8).attr, 0x08) << x;
  EXPECT_EQ(at(17, 4).attr, before[4 * 80 + 17].attr);  // the corner above stays lit
  EXPECT_EQ(at(9, 8).attr, before[8 * 80 + 9].attr);
}

TEST_F(WindowTest, WrittenCellsAppearOnRefreshClippedToTheBuffer) {
  const WindowHandle w = w_open(10, 5, 6, 2);
  w_write_cells(w, 3, 1, "ABCDEFGH", 8, 0x1F);
  EXPECT_EQ(text_at(13, 6, 3), "   ");  // nothing shown before the refresh
  w_refresh();
  EXPECT_EQ(text_at(13, 6, 3), "ABC");
  EXPECT_EQ(at(13, 6).attr, 0x1F);
  EXPECT_EQ(at(16, 6).ch, 0xB3);  // the border is not overwritten
  w_write_cells(w, 0, 2, "Z", 1, 0x1F);  // a row outside the buffer is ignored
  w_refresh();
  EXPECT_EQ(at(10, 7).ch, 0xC4);
}

TEST_F(WindowTest, CursorShapesInAWindow) {
  struct Case { int mode; int normal_start, normal_end, tall_start, tall_end; } cases[] = {
      {3, 6, 7, 3, 7},
      {7, 11, 12, 5, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    w_reset();
    pc::set_video_mode(c.mode);
    const WindowHandle w = w_open(10, 5, 20, 3);
    int r, col, s, e;
    w_place_cursor(w, 4, 2, false);
    pc::get_cursor(0, &r, &col);
    pc::get_cursor_shape(&s, &e);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(col, 14);
    EXPECT_EQ(s, c.normal_start);
    EXPECT_EQ(e, c.normal_end);
    w_place_cursor(w, 0, 0, true);
    pc::get_cursor_shape(&s, &e);
    EXPECT_EQ(s, c.tall_start);
    EXPECT_EQ(e, c.tall_end);
  }
}

// Only what changed is drawn again, and yet the screen is always the one the
// windows make: a window over the whole screen, opened and closed, has every
// row composed afresh and must change nothing. A cell written into display
// memory by others stays until the windows' image changes there.
TEST_F(WindowTest, EachChangeRedrawsWhatItTouchesAndNothingElse) {
  d_change(39, 1);  // shadows: the rows below the frames change too
  d_change(40, 0x08);
  d_change(43, 0);
  scribble_console();
  const auto console = page_copy();
  auto expect_as_composed_afresh = [] {
    const auto shown = page_copy();
    w_close(w_open(1, 1, 77, 22));  // with its frame and shadow: every cell
    EXPECT_TRUE(same_cells(page_copy(), shown));
  };

  const WindowHandle lower = w_open(5, 3, 30, 10);  // frame rows 2..13, shadow 14
  w_umessage(lower, " lower ");
  w_print(lower, "first line\nsecond");
  const WindowHandle upper = w_open(20, 8, 40, 10);
  w_umessage(upper, " upper ");
  w_lmessage(upper, " bottom ");
  w_putsat(lower, 2, 6, "under the upper window");
  w_write_cells(lower, 0, 9, "last row", 8, 0x1E);
  w_write_cells(upper, 1, 1, "upper text", 10, 0x4F);
  w_refresh();
  expect_as_composed_afresh();
  ASSERT_EQ(w_close(upper), 0);
  const WindowHandle side = w_open(50, 2, 20, 5);  // frame rows 1..7, shadow 8
  w_lmessage(side, " side ");
  // Each of these redraws one row: the lower window's top frame row, the side
  // window's bottom frame row, its shadow row.
  w_putsat(side, 0, 0, "side text");
  w_putsat(lower, 0, 4, "on the side's bottom row");
  w_putsat(lower, 0, 5, "on the side's shadow");
  expect_as_composed_afresh();
  w_closeall();
  EXPECT_TRUE(same_cells(page_copy(), console));

  const WindowHandle w = w_open(10, 5, 20, 3);
  pc::text_page(0)[6 * 80 + 60] = pc::Cell{'!', 0x4E};   // beside the window, on a row it changes
  pc::text_page(0)[20 * 80 + 0] = pc::Cell{'?', 0x4E};   // on a row no window covers
  pc::text_page(0)[6 * 80 + 12] = pc::Cell{'#', 0x4E};   // inside it
  w_putsat(w, 0, 1, "row of the window");
  EXPECT_EQ(at(60, 6).ch, '!');
  EXPECT_EQ(at(0, 20).ch, '?');
  EXPECT_EQ(at(12, 6).ch, 'w');  // the image changed there
  const WindowHandle over = w_open(55, 4, 10, 5);  // now it covers the first cell
  EXPECT_EQ(at(60, 6).ch, ' ');
  EXPECT_EQ(at(0, 20).ch, '?');
  w_close(over);
  EXPECT_EQ(at(60, 6).ch, console[6 * 80 + 60].ch);
}

WindowHandle hooked = kNoWindow;
bool hooked_was_open = false;
void record_close(WindowHandle w) {
  hooked = w;
  hooked_was_open = w_is_open(w);
}

TEST_F(WindowTest, CloseHookSeesTheWindowBeforeItGoes) {
  w_set_close_hook(record_close);
  const WindowHandle a = w_open(5, 5, 10, 3);
  const WindowHandle b = w_open(30, 5, 10, 3);
  w_close(a);
  EXPECT_EQ(hooked, a);
  EXPECT_TRUE(hooked_was_open);
  EXPECT_FALSE(w_is_open(a));
  hooked = kNoWindow;
  w_closeall();
  EXPECT_EQ(hooked, b);
  EXPECT_FALSE(w_is_open(b));
  w_set_close_hook(nullptr);  // the form library installs its own again
}

}  // namespace

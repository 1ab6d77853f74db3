// The window library's error box ("Error xx detected", the function's name, the
// message, Return or Terminate), its two message tables, the defaults table with
// its range check, and the colour schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

// Returns the cells by value, so a snapshot stays as it was while later calls draw on the page.
std::vector<pc::Cell> page_copy() {
  const pc::Cell* p = pc::text_page(0);
  return std::vector<pc::Cell>(p, p + pc::kTextColumns * pc::kTextRows);
}

// Looks at character and attribute alike: a cell that keeps its letter but changes colour counts
// as a difference.
bool same_cells(const std::vector<pc::Cell>& a, const std::vector<pc::Cell>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return a.size() == b.size();
}

// The screen as the error box showed it: taken by the idle source while the box
// waits for its answer, which the idle source then types.
std::vector<pc::Cell> box_screen;
// Counts calls of the idle source. A box that is answered on its first wait leaves this at 1.
int box_waits = 0;
// The copy has to come before k_addkey: the box is still on the screen while it waits, and the
// queued 'r' makes it close. Both arguments of the idle source are unused.
void capture_and_answer_r(int32_t, int32_t) {
  box_screen = page_copy();
  ++box_waits;
  k_addkey('r');
}

// At 41 characters this is usually the longest of the four lines, and then it sets the width of
// the box.
const char* const kLastLine = "Return an error or Terminate the program?";

// Each test starts in colour mode 3 with an empty key script, so an error box gets its answer from
// k_addkey, either queued beforehand or sent by the idle source.
class WindowErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::start_headless("");
    pc::set_video_mode(3);
    w_reset();
    k_reset();
    box_screen.clear();
    box_waits = 0;
  }
  void TearDown() override {
    w_reset();
    k_reset();
  }

  // Checks the four centred lines of a box whose interior starts at (column, row).
  void expect_box(int column, int row, const std::vector<std::string>& lines, uint8_t attr) {
    // The longest line gives the interior width, and the shorter ones are centred in it.
    size_t width = 0;
    for (const auto& l : lines) width = std::max(width, l.size());
    const pc::Cell* s = box_screen.data();
    auto cell = [&](int c, int r) { return s[r * pc::kTextColumns + c]; };
    for (size_t i = 0; i < lines.size(); ++i) {
      // Halving rounds down, so an odd remainder leaves the extra blank on the right: an
      // 18-character message in a width of 41 starts 11 cells in and has 12 blanks after it.
      const int start = column + static_cast<int>(width - lines[i].size()) / 2;
      std::string shown;
      for (size_t k = 0; k < lines[i].size(); ++k) shown += static_cast<char>(cell(start + k, row + i).ch);
      EXPECT_EQ(shown, lines[i]) << "line " << i;
      // The attribute is sampled at the first character of each line only.
      EXPECT_EQ(cell(start, row + static_cast<int>(i)).attr, attr);
    }
    // The first column past the interior, which is where the right border stands. The interior is
    // four rows high, so the bottom border is at row + 4.
    const int right = column + static_cast<int>(width);
    // The corners and edges are the double-line characters of code page 437.
    EXPECT_EQ(cell(column - 1, row - 1).ch, 0xC9);
    EXPECT_EQ(cell(right, row - 1).ch, 0xBB);
    EXPECT_EQ(cell(right, row + 4).ch, 0xBC);
    EXPECT_EQ(cell(column - 1, row + 4).ch, 0xC8);
    EXPECT_EQ(cell(column, row - 1).ch, 0xCD);
    EXPECT_EQ(cell(column - 1, row).ch, 0xBA);
    EXPECT_EQ(cell(column - 1, row).attr, attr);
    EXPECT_EQ(cell(column + static_cast<int>(width) / 2, row + 4).attr, attr);
  }
};

TEST_F(WindowErrorTest, BoxForAStaleHandleAnsweredWithReturn) {
  // With default 43 at 0 the saved screen forms the desktop instead of the fill character.
  d_change(43, 0);
  const WindowHandle keep = w_open(2, 2, 20, 3);
  w_print(keep, "still here");
  // Taken before the second window opens, so the comparison at the end covers both that window's
  // closing and the box's.
  const auto before = page_copy();
  const WindowHandle gone = w_open(30, 5, 10, 3);
  w_close(gone);
  k_setidle(capture_and_answer_r);

  EXPECT_EQ(w_close(gone), -1);
  EXPECT_EQ(box_waits, 1);
  const std::vector<std::string> lines = {"Error 08 detected", "In function: w_close",
                                          "Window is not open", kLastLine};
  const int width = static_cast<int>(std::strlen(kLastLine));
  // The interior is centred on the 80 x 25 screen: a width of 41 gives column 19, and four rows
  // give row 10.
  expect_box((80 - width) / 2, (25 - 4) / 2, lines, 0x4F);
  // The other window stays; the box is gone without a trace.
  EXPECT_TRUE(w_is_open(keep));
  EXPECT_TRUE(same_cells(page_copy(), before));
  EXPECT_EQ(w_last_error(), 8);
  EXPECT_EQ(w_failing_function(), 7);
}

TEST_F(WindowErrorTest, BoxBeforeAnyWindowOpensAtOneOneAndRestoresTheScreen) {
  // Cell 81 is column 1 of row 1, the top left cell of the box's interior, so the mark is certain
  // to be covered and has to be put back.
  pc::text_page(0)[81] = pc::Cell{'*', 0x1E};
  const auto before = page_copy();
  k_setidle(capture_and_answer_r);
  // 85 is the first identifier past the table, which runs from 0 to 84.
  EXPECT_EQ(d_change(85, 1), -1);
  ASSERT_EQ(box_waits, 1);
  expect_box(1, 1, {"Error 03 detected", "In function: d_change", "Invalid default identifier", kLastLine},
             0x4F);
  // The box must not stay behind as the current window.
  EXPECT_EQ(w_current(), kNoWindow);
  EXPECT_TRUE(same_cells(page_copy(), before));
}

TEST_F(WindowErrorTest, MonochromeBoxUsesDefault12) {
  // Replaces the fixture's mode 3. In mode 7 the box takes its attribute from default 12, not the
  // 0x4F seen in colour.
  pc::set_video_mode(7);
  d_change(12, 0x70);
  const WindowHandle w = w_open(10, 10, 5, 2);
  k_setidle(capture_and_answer_r);
  EXPECT_EQ(w_poscurs(w, 9, 9), -1);
  const std::vector<std::string> lines = {"Error 11 detected", "In function: w_poscurs",
                                          "Coordinate outside window boundaries", kLastLine};
  const int width = static_cast<int>(std::strlen(kLastLine));  // the longest of the four
  expect_box((80 - width) / 2, (25 - 4) / 2, lines, 0x70);
}

TEST_F(WindowErrorTest, OtherKeysAreIgnoredUntilROrT) {
  const WindowHandle w = w_open(10, 10, 5, 2);
  // The answers are queued in advance, so no idle source is needed. The capital 'R' is accepted as
  // well as 'r', and 'z' stands behind it to show where the box stopped reading.
  for (uint16_t k : {uint16_t{'x'}, uint16_t{key::kEnter}, uint16_t{key::kEsc}, uint16_t{'R'}, uint16_t{'z'}})
    k_addkey(k);
  EXPECT_EQ(w_print(w + 99, "x"), -1);
  EXPECT_EQ(k_getkey(), 'z');  // the box took keys up to and including 'R'
}

// Only the printed number is reduced: 137 shows as 37 but does not get the text of code 37,
// because the message is looked up by the full code. 66 is the last code with a text of its own.
TEST_F(WindowErrorTest, CodeIsPrintedModulo100AndUnknownCodesShowCode0) {
  struct Case { int code; const char* first_line; const char* message; } cases[] = {
      {8, "Error 08 detected", "Window is not open"},
      {66, "Error 66 detected", "Invalid rectangle"},
      {67, "Error 67 detected", "Unrecognized Error"},
      {137, "Error 37 detected", "Unrecognized Error"},
      {0, "Error 00 detected", "Unrecognized Error"},
      // The longest message makes the box wider than the question line.
      {61, "Error 61 detected", "This function does not apply to a control of the supplied type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Emptied for each case, so the assertion below proves that this code opened a box and not an
    // earlier one.
    box_screen.clear();
    k_setidle(capture_and_answer_r);
    // The box names the function set last, so this has to precede w_error. Number 150 is k_addkey.
    w_set_function(150);
    w_error(c.code);
    ASSERT_FALSE(box_screen.empty());
    expect_box(1, 1, {c.first_line, "In function: k_addkey", c.message, kLastLine}, 0x4F);
    EXPECT_EQ(w_last_error(), c.code);
    EXPECT_EQ(w_failing_function(), 150);
  }
}

// The exit would end the test program, so the scenario runs in a child process that does its own
// set-up.
TEST_F(WindowErrorTest, TerminateClosesEverythingAndExitsWith255) {
  // The child reports on standard error whether its last screen still held a window.
  auto run = [] {
    // The parent cannot see the child's memory, so the callback judges the final screen dump and
    // prints a verdict. Either the box's heading or the text "kept" means a window was left.
    pc::start_headless("", [](const char* dump, void*) {
      std::fputs(std::strstr(dump, "Error 08") || std::strstr(dump, "kept") ? "WINDOWS LEFT\n" : "SCREEN RESTORED\n",
                 stderr);
    });
    pc::set_video_mode(3);
    w_reset();
    k_reset();
    const WindowHandle w = w_open(5, 5, 20, 3);
    w_print(w, "kept");
    // Queued before the call that fails, because that call does not return: the box reads 't' and
    // terminates.
    k_addkey('t');
    w_close(w + 1000);
  };
  // Both the exit status and the text on standard error have to match.
  EXPECT_EXIT(run(), testing::ExitedWithCode(255), "SCREEN RESTORED");
}

TEST_F(WindowErrorTest, MessageAndFunctionNameTables) {
  // Codes on either side of the table, -1 and 67, give the same text as code 0.
  struct Text { int code; const char* text; } texts[] = {
      {0, "Unrecognized Error"}, {1, "NULL pointer is not allowed"}, {2, "Far heap exhausted"},
      {6, "Near heap exhausted"}, {10, "Border message is too long"},
      {18, "Viewport too large for specified screen position"}, {21, "Operation beyond window boundaries"},
      {37, "Keyboard buffer is full"}, {38, "Key not found"}, {44, "Field structure has been destroyed"},
      {52, "Illegal value of type Field"}, {62, "Length of picture does not match template"},
      {66, "Invalid rectangle"}, {67, "Unrecognized Error"}, {-1, "Unrecognized Error"},
  };
  for (const Text& t : texts) EXPECT_STREQ(w_error_text(t.code), t.text) << t.code;
  // Identifiers 120 and 122 are inside the table and read "none", while those outside 0 to 172
  // give "Unknown Function".
  struct Name { int id; const char* name; } names[] = {
      {0, "w_arealight"}, {7, "w_close"}, {8, "w_closeall"}, {19, "w_info"}, {26, "w_lmessage"},
      {28, "w_open"}, {30, "w_on"}, {32, "w_poscurs"}, {33, "w_print"}, {35, "w_printf"},
      {36, "w_printl"}, {38, "w_putsat"}, {44, "w_umessage"}, {46, "w_viewsize"}, {47, "f_append"},
      {71, "f_setbuffer"}, {96, "k_ungetkey"}, {102, "d_change"}, {119, "w_get_sibling"},
      {120, "none"}, {122, "none"}, {123, "s_scrollbar"}, {143, "d_read"}, {148, "k_activate"},
      {149, "k_deactivate"}, {150, "k_addkey"}, {158, "f_getstring"}, {163, "f_getfield"},
      {172, "f_draw"}, {173, "Unknown Function"}, {-1, "Unknown Function"},
  };
  for (const Name& n : names) EXPECT_STREQ(w_function_name(n.id), n.name) << n.id;
}

// ---- Defaults and schemes ----------------------------------------------------

std::vector<int> all_defaults() {
  std::vector<int> v;
  // Stops at 84, since reading 85 would raise error 3 and open a box.
  for (int i = 0; i < 85; ++i) v.push_back(d_read(i));
  return v;
}

TEST_F(WindowErrorTest, InitialDefaults) {
  // Starting from zeros means that every identifier not listed below is required to be 0.
  std::vector<int> expected(85, 0);
  const std::pair<int, int> listed[] = {
      {2, 1},     {12, 7},    {14, 0},    {15, 0x70}, {16, 0x0F}, {17, 16},   {18, 0x0F},
      {19, 16},   {20, 0x70}, {21, 1},    {22, 1},    {23, 0},    {24, 7},    {25, 0x70},
      {26, 1},    {27, 1},    {28, 0},    {30, 0},    {31, 0x3B00}, {39, 0},  {40, 0},
      {43, 1},    {44, 0x20}, {45, 0x70}, {59, 0x20},
  };
  for (const auto& [id, value] : listed) expected[id] = value;
  EXPECT_EQ(all_defaults(), expected);
}

TEST_F(WindowErrorTest, ChangeReturnsThePreviousValueAndChecksTheIdentifier) {
  EXPECT_EQ(d_change(17, 17), 16);
  EXPECT_EQ(d_read(17), 17);
  // -1 is a legal value here as well as the error result, so a caller can tell the two apart only
  // by the error code.
  EXPECT_EQ(d_change(14, -1), 0);
  EXPECT_EQ(d_read(14), -1);
  EXPECT_EQ(d_change(84, 5), 0);
  const auto before = all_defaults();
  // Tries both sides of the range 0 to 84.
  for (int id : {85, 86, 1000, -1, -85}) {
    SCOPED_TRACE(id);
    // Each failing call opens a box of its own and uses up one key, hence a separate 'r' before
    // d_change and before d_read.
    k_addkey('r');
    EXPECT_EQ(d_change(id, 3), -1);
    EXPECT_EQ(w_last_error(), 3);
    EXPECT_EQ(w_failing_function(), 102);
    k_addkey('r');
    EXPECT_EQ(d_read(id), -1);
    EXPECT_EQ(w_failing_function(), 143);
  }
  EXPECT_EQ(all_defaults(), before);
  w_reset();
  EXPECT_EQ(d_read(17), 16);
}

TEST_F(WindowErrorTest, SchemesCopyTheirBytesIntoTheDefaults) {
  // Identifiers each scheme byte goes to.
  const std::vector<int> targets[8] = {
      {45}, {15, 20, 25, 6, 9, 11, 60, 69, 72}, {16, 18, 7, 32, 34}, {36, 67, 70},
      {24, 65, 66, 71, 73}, {12, 63, 64}, {40, 42, 68}, {44},
  };
  struct Case { int scheme; uint8_t bytes[8]; bool bright; } cases[] = {
      {0, {0x07, 0x07, 0x0F, 0x0F, 0x70, 0x70, 0x08, 0x00}, false},
      {1, {0x01, 0x70, 0x1F, 0x79, 0x71, 0x10, 0x70, 0xDB}, false},
      {7, {0x70, 0x70, 0x7F, 0x7F, 0x0F, 0x07, 0x78, 0xDB}, false},
      {8, {0x87, 0x07, 0x8F, 0x8F, 0x70, 0x70, 0x08, 0x00}, true},
      {12, {0x0C, 0x70, 0xC0, 0x7C, 0x7C, 0x4F, 0x70, 0xDB}, true},
      {15, {0x0F, 0x70, 0xF0, 0x7F, 0x0F, 0x0F, 0x78, 0xDB}, true},
      {16, {0x07, 0x07, 0x0F, 0x01, 0x78, 0x70, 0x0F, 0x00}, false},
      {17, {0, 0, 0, 0, 0, 0, 0, 0}, false},  // an empty slot
      {31, {0, 0, 0, 0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    w_reset();
    // Switched on again for each case, so that the check below sees what this scheme did and not
    // the one before it.
    pc::set_blink(true);
    // 0x5A5A does not fit in a byte, so no scheme can write it: an identifier that still holds it
    // was not touched. In scheme 1, for example, byte 0 puts 0x01 into 45 alone, byte 1 puts 0x70
    // into nine identifiers, and those in no target list keep 0x5A5A.
    for (int id = 0; id < 85; ++id) d_change(id, 0x5A5A);
    std::vector<int> expected(85, 0x5A5A);
    for (int byte = 0; byte < 8; ++byte)
      for (int id : targets[byte]) expected[id] = c.bytes[byte];
    // An empty slot is accepted too and writes its zeros over the targets.
    EXPECT_EQ(d_setscheme(c.scheme), 0);
    EXPECT_EQ(all_defaults(), expected);
    EXPECT_EQ(w_bright_backgrounds(), c.bright);
    EXPECT_EQ(pc::blink(), !c.bright) << "the display's blinking goes off with the bright backgrounds";
  }
}

// The result -1 is the only sign of failure: the last error stays 0, and no answer is queued
// because no box should ask for one.
TEST_F(WindowErrorTest, SchemeOutOfRangeChangesNothingWithoutABox) {
  const auto before = all_defaults();
  EXPECT_EQ(d_setscheme(32), -1);
  EXPECT_EQ(d_setscheme(-1), -1);
  EXPECT_EQ(all_defaults(), before);
  EXPECT_EQ(w_last_error(), 0);
}

}  // namespace

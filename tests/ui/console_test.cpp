// Console text helpers: text put at a 1-based position running on across rows
// and clipped at the end of the page, nothing in the graphics modes, the cursor
// request check, clearing, bounded console printing, tick waits and tones.
#include "ui/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/text_overlay.h"

namespace {

pc::Cell at(int page, int index) { return pc::text_page(page)[index]; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::start_headless("");
    pc::set_video_mode(3);
  }
};

TEST_F(ConsoleTest, PutTextAtRunsOnIntoTheNextRow) {
  struct Case { int row, column; const char* text; int first_index; } cases[] = {
      {1, 1, "Hello", 0},
      {1, 75, "ABCDEFGH", 74},  // six cells on the top line, two on the next
      {19, 1, "menu", 18 * 80},
      {25, 80, "Z", 24 * 80 + 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    pc::set_video_mode(3);
    pc::set_cursor(0, 3, 4);
    put_text_at(c.text, c.row, c.column);
    const std::string text = c.text;
    for (size_t i = 0; i < text.size(); ++i) {
      EXPECT_EQ(at(0, c.first_index + static_cast<int>(i)).ch, static_cast<uint8_t>(text[i]));
      EXPECT_EQ(at(0, c.first_index + static_cast<int>(i)).attr, 7);
    }
    const int after = c.first_index + static_cast<int>(text.size());
    if (after < 80 * 25) {
      EXPECT_EQ(at(0, after).ch, ' ');
    }
    int r, col;
    pc::get_cursor(0, &r, &col);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(col, 4);
  }
}

TEST_F(ConsoleTest, PutTextAtNeverWritesPastThePage) {
  for (int p = 0; p < 2; ++p) pc::text_page(p)[0] = pc::Cell{'.', 0x1E};
  pc::text_page(1)[1] = pc::Cell{'.', 0x1E};
  put_text_at("WXYZ", 25, 79);
  EXPECT_EQ(at(0, 1998).ch, 'W');
  EXPECT_EQ(at(0, 1999).ch, 'X');
  EXPECT_EQ(at(1, 0).ch, '.');  // the next page is untouched
  EXPECT_EQ(at(1, 1).ch, '.');
  put_text_at("ab", 1, 0);  // column 0 would start one cell before the page
  EXPECT_EQ(at(0, 0).ch, 'b');
  // Positions far outside the page write nothing at all.
  std::vector<pc::Cell> before(pc::text_page(0), pc::text_page(0) + 2000);
  struct Far { int row, column; } far[] = {{INT_MIN, 1}, {INT_MAX, 1}, {1, INT_MAX}, {0, INT_MIN}};
  for (const Far& f : far) {
    SCOPED_TRACE(testing::Message() << f.row << "," << f.column);
    put_text_at("QRS", f.row, f.column);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(at(0, i).ch, before[i].ch) << i;
  }
}

TEST_F(ConsoleTest, PutTextAtDoesNothingInGraphicsModes) {
  for (int mode : {6, 16, 18}) {
    SCOPED_TRACE(mode);
    pc::set_video_mode(mode);
    put_text_at("X", 1, 1);
    EXPECT_EQ(at(0, 0).ch, pc::kSeeThroughCell.ch);  // the page over the graph stays see-through
  }
  pc::set_video_mode(7);
  put_text_at("M", 1, 1);
  EXPECT_EQ(at(0, 0).ch, 'M');
}

TEST_F(ConsoleTest, SetCursorIgnoresColumnsBeyondTheMode) {
  set_cursor(5, 10);
  int r, c;
  pc::get_cursor(0, &r, &c);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 9);
  set_cursor(7, 81);
  pc::get_cursor(0, &r, &c);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(c, 9);
  set_cursor(25, 80);
  pc::get_cursor(0, &r, &c);
  EXPECT_EQ(r, 24);
  EXPECT_EQ(c, 79);
}

TEST_F(ConsoleTest, CursorGoesToTheActivePageAndTextToPage0) {
  pc::set_active_page(1);
  set_cursor(3, 4);
  put_text_at("P", 2, 2);
  int r, c;
  pc::get_cursor(1, &r, &c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 3);
  pc::get_cursor(0, &r, &c);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(at(0, 81).ch, 'P');
  EXPECT_EQ(at(1, 81).ch, ' ');
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryRowAndHomesTheCursor) {
  for (int i = 0; i < 2000; ++i) pc::text_page(0)[i] = pc::Cell{'#', 0x4E};
  pc::set_cursor(0, 10, 10);
  clear_screen();
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(at(0, i).ch, ' ') << i;
    ASSERT_EQ(at(0, i).attr, 7) << i;
  }
  int r, c;
  pc::get_cursor(0, &r, &c);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(c, 0);
}

TEST_F(ConsoleTest, ConsolePrintingIsBounded) {
  con_printf("%d-%s", 42, "ok");
  EXPECT_EQ(at(0, 0).ch, '4');
  EXPECT_EQ(at(0, 3).ch, 'o');
  clear_screen();
  const std::string long_text(3000, 'x');
  con_printf("%s", long_text.c_str());
  // 1023 characters: 12 full rows and 63 cells of the 13th.
  EXPECT_EQ(at(0, 12 * 80 + 62).ch, 'x');
  EXPECT_EQ(at(0, 12 * 80 + 63).ch, ' ');
  con_print("\nyes");
  EXPECT_EQ(at(0, 13 * 80).ch, 'y');
}

TEST_F(ConsoleTest, WaitTicksLetsExactlyThatManyPass) {
  const uint32_t start = pc::ticks();
  wait_ticks(0);
  EXPECT_EQ(pc::ticks(), start);
  wait_ticks(-5);
  EXPECT_EQ(pc::ticks(), start);
  wait_ticks(7);
  EXPECT_EQ(pc::ticks() - start, 7u);
}

TEST_F(ConsoleTest, WaitAcrossMidnightEnds) {
  setenv("CORVANE_TIME", "2026-12-22 23:59:59", 1);
  pc::start_headless("");
  unsetenv("CORVANE_TIME");
  pc::set_video_mode(3);
  const uint32_t start = pc::ticks();
  ASSERT_GT(start + 40, pc::kTicksPerDay);  // the counter wraps during the wait
  wait_ticks(40);
  EXPECT_EQ(pc::ticks(), (start + 40) % pc::kTicksPerDay);
  tone(440, 30);
  EXPECT_EQ(pc::ticks(), (start + 70) % pc::kTicksPerDay);
}

TEST_F(ConsoleTest, ToneSoundsForItsDuration) {
  const int beeps = pc::beep_count();
  const uint32_t start = pc::ticks();
  tone(261, 4);
  EXPECT_EQ(pc::beep_count(), beeps + 1);
  EXPECT_EQ(pc::ticks() - start, 4u);  // not twice the duration
  tone(0, 2);                          // no divisor for 0 Hz: silence, but the time passes
  EXPECT_EQ(pc::beep_count(), beeps + 1);
  EXPECT_EQ(pc::ticks() - start, 6u);
}

}  // namespace

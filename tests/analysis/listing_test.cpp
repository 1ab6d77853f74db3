// The memory listing (pages, pause lines, line format, the first-point range)
// and the point editor (Esc and Enter paths, typed values), driven by key
// scripts on the headless PC.
#include <cmath>
#include <cstdio>

#include "analysis/listing.h"
#include "analysis_fixture.h"

namespace {

using Std = std::complex<double>;

const std::string kPause = "Strike any key to continue , or / to abort ....";
const std::string kLastPause = "Strike any key to continue ....";

class ListingTest : public AnalysisTest {
 protected:
  // Point i holds (i, -i / 4); point 5 holds (3, -4).
  void load(int n) {
    Points x;
    for (int i = 0; i < n; ++i) x.emplace_back(i, -i / 4.0);
    if (n > 5) x[5] = {3, -4};
    fill(0, x, 'T');
    set_description(memory(0).descriptor, "kept");
  }
  // The point index a listing row shows, -1 for a row that is not a point line.
  static int listed_index(const std::string& row) {
    int index = -1;
    if (row.size() < 6 || row[0] != '#' || std::sscanf(row.c_str() + 1, "%5d", &index) != 1) return -1;
    return index;
  }
  // Checks that rows 1.. of a dump list exactly the points first..last, one per
  // row, and that the row below them is empty.
  void expect_page(size_t dump, int first, int last) {
    const auto rows = dump_rows(dump);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "");
    for (int i = first; i <= last; ++i) EXPECT_EQ(listed_index(rows[1 + i - first]), i) << rows[1 + i - first];
    EXPECT_EQ(rows[2 + last - first], "");
  }
};

TEST_F(ListingTest, PointLinesHaveTheirExactFormat) {
  start("<Enter><dump> ");
  load(8);
  print_memory();
  const auto rows = dump_rows(0);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[1], "#    0 Real = +0.0000e+00 Imag = +0.0000e+00 Mod  = +0.0000e+00");
  EXPECT_EQ(rows[2], "#    1 Real = +1.0000e+00 Imag = -2.5000e-01 Mod  = +1.0308e+00");
  EXPECT_EQ(rows[6], "#    5 Real = +3.0000e+00 Imag = -4.0000e+00 Mod  = +5.0000e+00");
  EXPECT_EQ(rows[8], "#    7 Real = +7.0000e+00 Imag = -1.7500e+00 Mod  = +7.2154e+00");
  EXPECT_EQ(rows[24], kLastPause);
  EXPECT_STREQ(memory(0).descriptor.description, "kept");
}

TEST_F(ListingTest, PagesPauseBeforeEveryIndexEndingIn19) {
  start("<Enter><dump> <dump> <dump> <dump> ");
  load(64);
  print_memory();
  ASSERT_EQ(dumps.size(), 4u);
  expect_page(0, 0, 18);
  expect_page(1, 19, 38);
  expect_page(2, 39, 58);
  expect_page(3, 59, 63);
  for (size_t d = 0; d < 3; ++d) EXPECT_EQ(dump_rows(d)[24], kPause);
  EXPECT_EQ(dump_rows(3)[24], kLastPause);
  // The cursor waits behind each pause text; the last one carries 28 blanks.
  for (size_t d = 0; d < 3; ++d) EXPECT_EQ(dump_cursor(d), std::make_pair(25, 1 + static_cast<int>(kPause.size())));
  EXPECT_EQ(dump_cursor(3), std::make_pair(25, 1 + static_cast<int>(kLastPause.size()) + 28));
}

TEST_F(ListingTest, SlashAtThePauseStopsTheListing) {
  start("<Enter>/<dump> ");
  load(64);
  print_memory();
  ASSERT_EQ(dumps.size(), 1u);
  expect_page(0, 0, 18);
  EXPECT_EQ(dump_rows(0)[24], kLastPause);
}

TEST_F(ListingTest, ListingFromALaterPointHasAShorterFirstPage) {
  start("5<Enter><dump> <dump> ");
  load(32);
  print_memory();
  ASSERT_EQ(dumps.size(), 2u);
  expect_page(0, 5, 18);
  expect_page(1, 19, 31);
}

// The first point accepted lies in 0 .. n-1 of the active memory.
TEST_F(ListingTest, FirstPointIsLimitedToTheMemorysOwnPoints) {
  for (int active = 0; active < 2; ++active) {
    start("8<Enter><C-Home>7<Enter><dump> ");
    load(8);
    fill(1, test_signal(8, 0.5), 'T');
    session.active_memory = static_cast<int16_t>(active);
    print_memory();
    ASSERT_EQ(dumps.size(), 1u);
    expect_page(0, 7, 7);
  }
}

// Esc ends the dialog with the value the field holds when the range accepts it;
// a first point past the end is dropped for the 0 the dialog opened with.
TEST_F(ListingTest, EscInTheFirstPointDialogUsesTheTypedValueTheRangeAccepts) {
  struct Case {
    const char* keys;
    int first;  // -1: nothing listed
  };
  const Case cases[] = {{"5<Esc><dump> ", 5}, {"9<Esc><dump> ", 0}, {"<Esc><dump> ", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    start(c.keys);
    load(8);
    print_memory();
    ASSERT_EQ(dumps.size(), 1u);
    if (c.first >= 0) {
      expect_page(0, c.first, 7);
    } else {
      for (int r = 0; r < 24; ++r) EXPECT_EQ(dump_rows(0)[r], "") << r;
    }
  }
}

TEST_F(ListingTest, AnEmptyMemoryAcceptsNoFirstPointAndListsNothing) {
  start("<Enter><Esc><dump> ");
  print_memory();
  ASSERT_EQ(dumps.size(), 1u);
  const auto rows = dump_rows(0);
  ASSERT_EQ(rows.size(), 25u);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(rows[r], "") << r;
  EXPECT_EQ(rows[24], kLastPause);
}

TEST_F(ListingTest, FirstPointDialogLayout) {
  start("<dump><Esc> ");
  load(8);
  print_memory();
  ASSERT_GE(dumps.size(), 1u);
  EXPECT_NE(dump_rows(0).at(8).find("First point to print [ 0 - 1023 ]  0   "), std::string::npos)
      << dump_rows(0).at(8);
  expect_window(0, 19, 7, 42, 3);
  EXPECT_EQ(column_of(dump_rows(0).at(8), "First point to print"), 20);
}

TEST_F(ListingTest, EscInAPointWindowKeepsThePointAndEndsTheEditor) {
  start("10<Enter><dump><Esc>");
  load(64);
  edit_memory();
  ASSERT_EQ(dumps.size(), 1u);
  const auto rows = dump_rows(0);
  // The interior starts on row 7: the title is on the border above it.
  EXPECT_NE(rows.at(6).find(" Edition of signal memory "), std::string::npos) << rows.at(6);
  EXPECT_NE(rows.at(8).find("Value for point #0010"), std::string::npos) << rows.at(8);
  EXPECT_NE(rows.at(9).find("Real      part      +10.000000"), std::string::npos) << rows.at(9);
  EXPECT_NE(rows.at(10).find("Imaginary part       -2.500000"), std::string::npos) << rows.at(10);
  expect_window(0, 20, 7, 40, 5);
  EXPECT_EQ(column_of(rows.at(8), "Value for point #0010"), 21);
  EXPECT_EQ(column_of(rows.at(9), "Real      part "), 27);
  EXPECT_EQ(column_of(rows.at(10), "Imaginary part "), 27);
  Points want;
  for (int i = 0; i < 64; ++i) want.emplace_back(i, -i / 4.0);
  want[5] = {3, -4};
  expect_points(0, want, 0.0);
  EXPECT_STREQ(memory(0).descriptor.description, "");
  EXPECT_EQ(memory(0).descriptor.domain, 'T');
  EXPECT_EQ(static_cast<int>(memory(0).descriptor.nb_points), 64);
}

TEST_F(ListingTest, TypedValuesAreStoredUntilEsc) {
  for (int active = 0; active < 2; ++active) {
    start("2<Enter>12.5<Enter>-3.75<Enter><Enter>0.001<Enter><Esc>");
    load(8);
    fill(1, Points(8, Std(1, 1)), 'T');
    session.active_memory = static_cast<int16_t>(active);
    const Points before = contents(active, 8);
    edit_memory();
    Points want = before;
    want[2] = {12.5, -3.75};
    want[3] = {before[3].real(), 0.001};
    expect_points(active, want, 1e-15);
    EXPECT_STREQ(memory(active).descriptor.description, "");
  }
}

// Values typed into a point window and then abandoned with Esc are not stored,
// in either field; the editor stops there.
TEST_F(ListingTest, ValuesTypedBeforeEscAreDropped) {
  for (const char* keys : {"3<Enter>99<Esc>", "3<Enter><Enter>-7<Esc>", "3<Enter>1<Enter>2<Up>5<Esc>"}) {
    SCOPED_TRACE(keys);
    start(keys);
    load(8);
    const Points before = contents(0, 8);
    edit_memory();
    expect_points(0, before, 0.0);
    EXPECT_STREQ(memory(0).descriptor.description, "");
  }
}

// A part whose field the user did not type into keeps its value to the last
// bit, however little of it the field can show; a typed part takes the typed value.
TEST_F(ListingTest, EnterKeepsEveryPartThatWasNotTypedOverBitForBit) {
  struct Case {
    const char* keys;  // after the first-point dialog's Enter
    double re, im;
    double want_re, want_im;
  };
  const double third = 1.0 / 3.0;
  const Case cases[] = {
      {"<Enter><Enter>", 1e12, -1e300, 1e12, -1e300},
      {"<Enter><Enter>", third, -third, third, -third},
      {"<Enter><Enter>", 123456789.0, 5e-7, 123456789.0, 5e-7},
      {"2.5<Enter><Enter>", 1e12, third, 2.5, third},
      {"<Enter>-4<Enter>", 1e300, third, 1e300, -4.0},
      // Cursor keys alone type nothing.
      {"<Right><Enter><Enter>", third, 0.0, third, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    start(std::string("<Enter>") + c.keys + "<Esc>");
    fill(0, {{c.re, c.im}, {7.0, 8.0}}, 'T');
    edit_memory();
    EXPECT_EQ(memory(0).re[0], c.want_re);
    EXPECT_EQ(memory(0).im[0], c.want_im);
    EXPECT_EQ(memory(0).re[1], 7.0);
    EXPECT_EQ(memory(0).im[1], 8.0);
  }
}

TEST_F(ListingTest, EnterInEveryWindowWalksToTheLastPoint) {
  std::string keys = "<Enter>";
  for (int i = 0; i < 8; ++i) keys += "<Enter><Enter>";
  start(keys.c_str());
  Points x;
  for (int i = 0; i < 8; ++i) x.emplace_back(1.5 * i - 4, 0.25 - i);
  fill(0, x, 'F');
  edit_memory();
  expect_points(0, x, 0.0);  // values with few decimals survive the field
  EXPECT_STREQ(memory(0).descriptor.description, "");
  EXPECT_EQ(memory(0).descriptor.domain, 'F');
}

}  // namespace

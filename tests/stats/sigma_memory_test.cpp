// The sigma memory through its submenu: Sum, Recall, Clear, the total line and
// the refused recall of an empty sum.
#include "stats/sigma_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"

namespace {

// The two bytes are the UTF-8 form of the sigma sign. A hex escape swallows every hex digit after
// it, so the space that follows is needed to end it.
const std::string kNotEmpty = "The \xCE\xA3 memory is not empty !";

class SigmaTest : public WorkbenchTest {};

TEST_F(SigmaTest, TwoSumsRecalledIntoTheOtherMemoryGiveTheSamePoints) {
  // Memory 0 is summed twice, then M moves to memory 1 so that R writes there and the source stays
  // available for comparison.
  start("SSMR<dump> ");
  fill(0, {1.0, -2.0, 3.5, 8.0}, {0.5, 0.25, -1.0, 2.0}, 'F', "Summed");
  SignalMemory target = memory(1);
  // The 9.0 filler makes the zeros expected beyond point 4 prove that recall overwrote them.
  for (int i = 0; i < kMaxPoints; ++i) target.re[i] = target.im[i] = 9.0;
  std::strcpy(target.descriptor.file_name, "OLD");
  sigma_menu();
  auto rows = dump_rows(0);
  EXPECT_EQ(rows[15], "Total :  2         " + kNotEmpty);
  EXPECT_EQ(rows[18], "Select the \xCE\xA3 operator :");
  EXPECT_EQ(rows[20], "(S)um  (R)ecall  (C)lear  (M)emory");
  SignalMemory source = memory(0);
  for (int i = 0; i < 4; ++i) {
    // Exact equality holds because x + x and the division by 2 do not round: 3.5 gives 7, then
    // 3.5.
    EXPECT_EQ(target.re[i], source.re[i]) << i;
    EXPECT_EQ(target.im[i], source.im[i]) << i;
  }
  EXPECT_EQ(target.re[4], 0.0);  // all 1024 points are recalled
  EXPECT_EQ(target.im[1023], 0.0);
  EXPECT_EQ(target.descriptor.nb_points, 4);
  EXPECT_EQ(target.descriptor.domain, 'F');
  EXPECT_STREQ(target.descriptor.description, "Recalled Sigma");
  EXPECT_STREQ(target.descriptor.file_name, "");
}

TEST_F(SigmaTest, RecallDividesAllPointsByTheTotalWithTheLastCount) {
  start("SMSR ");
  fill(0, std::vector<double>(64, 2.0), {}, 'T');
  fill(1, std::vector<double>(128, 4.0), std::vector<double>(128, -6.0), 'F');
  // These values lie past the 128 points of the signal; re[500] coming back as 0 shows that the
  // sum left them out.
  for (int i = 128; i < kMaxPoints; ++i) memory(1).re[i] = 9.0;
  sigma_menu();
  SignalMemory m = memory(1);
  EXPECT_EQ(m.descriptor.nb_points, 128);
  EXPECT_EQ(m.descriptor.domain, 'F');
  EXPECT_EQ(m.re[0], (2.0 + 4.0) / 2);
  EXPECT_EQ(m.re[63], (2.0 + 4.0) / 2);
  // Only the second signal reaches this point, yet it is still divided by the total of 2.
  EXPECT_EQ(m.re[64], 4.0 / 2);
  EXPECT_EQ(m.im[100], -6.0 / 2);
  EXPECT_EQ(m.re[500], 0.0);
  EXPECT_EQ(sigma_memory.total, 2.0);
}

TEST_F(SigmaTest, ClearEmptiesTheSumsAndAnEmptySumIsNotRecalled) {
  start("R" "SC<dump>" "R" "x" " ");
  fill(0, {1.0, 2.0}, {}, 'T', "Mine");
  const std::string before = memory_image(0);
  // The counter is not assumed to start at zero, so only the difference is checked.
  const int beeps = pc::beep_count();
  sigma_menu();
  EXPECT_EQ(dump_row(0, 15), "Total :  0");
  EXPECT_EQ(memory_image(0), before);
  EXPECT_EQ(sigma_memory.total, 0.0);
  EXPECT_EQ(sigma_memory.sum_re[0], 0.0);
  EXPECT_EQ(sigma_memory.count, 2);  // count and domain stay after Clear
  EXPECT_EQ(sigma_memory.domain, 'T');
  EXPECT_EQ(pc::beep_count() - beeps, 3);  // two refused recalls and an unknown key
}

}  // namespace

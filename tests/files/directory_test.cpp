// The directory listing of the signal files: five names a line, sorted, and
// "None" for an empty directory.
#include "files/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"

namespace {

class DirectoryListing : public WorkbenchTest {};

TEST_F(DirectoryListing, TwelveFilesListFiveALineSortedByName) {
  std::vector<std::string> names;
  for (int i = 12; i >= 1; --i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 ? "SIG%02d.FFD" : "sig%02d.ffd", i);
    names.insert(names.begin(), name);
    write_file(name, "x");
  }
  write_file("other.txt", "x");
  start("<dump>x");
  list_signal_files();
  auto rows = dump_rows(0);
  ASSERT_GT(rows.size(), 5u);
  EXPECT_NE(rows[0].find(" Available signal files "), std::string::npos);
  for (int line = 0; line < 3; ++line) {
    std::string expected;
    for (int k = line * 5; k < std::min(12, line * 5 + 5); ++k)
      expected += names[k] + std::string(12 - names[k].size(), ' ') + "  ";
    EXPECT_NE(rows[1 + line].find(expected), std::string::npos) << rows[1 + line];
  }
  EXPECT_EQ(rows[4].find("SIG"), std::string::npos);
  EXPECT_EQ(rows[4].find("sig"), std::string::npos);
  EXPECT_NE(rows[24].find(" Strike any key to continue .... "), std::string::npos);
}

TEST_F(DirectoryListing, AnEmptyDirectoryListsNone) {
  start("<dump>x");
  list_signal_files();
  EXPECT_NE(dump_row(0, 1).find("None"), std::string::npos);
}

}  // namespace

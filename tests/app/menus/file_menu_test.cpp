// The signal-file submenu, the memory copy and the directory listing.
#include "files/file_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "files/directory.h"
#include "files/workbench_fixture.h"

namespace {

class FileMenu : public WorkbenchTest {};

TEST_F(FileMenu, CopiesTheSourceCountAndDescriptorOnly) {
  struct Case {
    const char* key;
    int source_points;  // 0: an empty source
    int from, to;       // -1: nothing copied
  } cases[] = {
      {"1", 256, 0, 1}, {"0", 256, 1, 0}, {"1", 0, -1, -1}, {"<Esc>", 256, -1, -1}, {"x", 256, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    start(c.key);
    std::vector<double> full(kMaxPoints), part(static_cast<size_t>(c.source_points));
    for (int i = 0; i < kMaxPoints; ++i) full[i] = 1000.0 + i;
    for (int i = 0; i < c.source_points; ++i) part[i] = -1.0 - i;
    // The memory the key names as source holds `part`, the other one `full`.
    int source = c.key[0] == '0' ? 1 : 0;
    fill(source, part, part, 'F', "Source");
    std::snprintf(memory(source).descriptor.file_name, 9, "SRC");
    fill(1 - source, full, full, 'T', "Target");
    session.active_memory = 1;
    const std::string source_before = memory_image(source);
    const std::string target_before = memory_image(1 - source);
    copy_memory();
    EXPECT_EQ(memory_image(source), source_before);
    EXPECT_EQ(session.active_memory, 1);
    if (c.from < 0) {
      EXPECT_EQ(memory_image(1 - source), target_before);
      continue;
    }
    SignalMemory target = memory(c.to);
    EXPECT_EQ(target.descriptor.nb_points, c.source_points);
    EXPECT_STREQ(target.descriptor.file_name, "SRC");
    EXPECT_STREQ(target.descriptor.description, "Source");
    EXPECT_EQ(target.descriptor.domain, 'F');
    EXPECT_EQ(target.re[c.source_points - 1], -c.source_points);
    EXPECT_EQ(target.im[0], -1.0);
    EXPECT_EQ(target.re[c.source_points], 1000.0 + c.source_points);
  }
}

TEST_F(FileMenu, TwelveFilesListFiveALineSortedByName) {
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

TEST_F(FileMenu, AnEmptyDirectoryListsNone) {
  start("<dump>x");
  list_signal_files();
  EXPECT_NE(dump_row(0, 1).find("None"), std::string::npos);
}

TEST_F(FileMenu, TheSubmenuRunsItsKeysAndLeavesOnlyWithSpace) {
  start("<dump><Esc>c1d<dump>x ");
  fill(0, {4.0, 5.0}, {}, 'T', "Copied");
  file_menu();
  EXPECT_NE(dump_row(0, 18).find("Select Spectrum File submenu :"), std::string::npos);
  EXPECT_NE(dump_row(0, 19).find(
                "(S)ave   save_as_(A)SCII   (L)oad   (C)opy_to memory   (D)irectory"),
            std::string::npos);
  EXPECT_STREQ(memory(1).descriptor.description, "Copied");
  EXPECT_NE(dump_row(1, 0).find(" Available signal files "), std::string::npos);
}

}  // namespace

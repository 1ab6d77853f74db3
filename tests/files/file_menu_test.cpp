// The signal-file submenu, the memory copy and the directory listing, page by
// page when the names fill more rows than its window has.
#include "files/file_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/directory.h"
#include "files/workbench_fixture.h"

namespace {

class FileMenu : public WorkbenchTest {
 protected:
  // The 78 interior cells of a dump row of the directory window (the frame and
  // what lies beside the window cut off).
  static std::string cell_text(const std::string& row) {
    std::string text;
    size_t at = 0;
    for (int column = 0; column < 79 && at < row.size(); ++column) {
      size_t next = at + 1;
      while (next < row.size() && (static_cast<unsigned char>(row[next]) & 0xC0) == 0x80) ++next;
      if (column >= 1) text += row.substr(at, next - at);
      at = next;
    }
    return text + std::string(78 - std::min<size_t>(78, text.size()), ' ');
  }
  // Joins rows written without a break.
  static std::string remove_row_ends(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
  }
};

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

// Names beyond what the window holds come page by page, each shown whole: the
// first page's rows are not written over by the names that follow.
TEST_F(FileMenu, MoreNamesThanTheWindowHoldsAreShownPageByPage) {
  struct Case {
    int count;
    size_t length;     // of each name, ".ffd" included
    int first_page;    // names on the first page
  } cases[] = {{130, 10, 115}, {40, 50, 23}, {12, 120, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " names of " << c.length);
    std::filesystem::remove_all("data");
    std::filesystem::create_directory("data");
    std::vector<std::string> names;
    for (int i = 0; i < c.count; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%03d", i);
      std::string name = std::string(number) + std::string(c.length - 7, 'a' + i % 26) + ".ffd";
      names.push_back(name);
      write_file("data/" + name, "x");
    }
    start("<dump>x<dump>x");
    std::strcpy(params.data_path, "data/");
    list_signal_files();
    ASSERT_EQ(dumps.size(), 2u);
    // The interiors of both pages, row by row.
    std::string shown[2];
    for (size_t page = 0; page < 2; ++page) {
      auto rows = dump_rows(page);
      for (int r = 1; r <= 23; ++r) shown[page] += cell_text(rows[r]) + "\n";
    }
    if (c.length > 78) {  // a name wider than the window goes on in the next row
      for (auto& text : shown) text = remove_row_ends(text);
    }
    for (int i = 0; i < c.count; ++i) {
      const bool on_first = i < c.first_page;
      EXPECT_NE(shown[on_first ? 0 : 1].find(names[i]), std::string::npos) << names[i];
      EXPECT_EQ(shown[on_first ? 1 : 0].find(names[i]), std::string::npos) << names[i];
    }
    EXPECT_TRUE(dump_contains(0, " Strike any key to continue , or / to abort .... "));
    EXPECT_TRUE(dump_contains(1, " Strike any key to continue .... "));
    EXPECT_FALSE(dump_contains(1, "or / to abort"));
  }
}

TEST_F(FileMenu, SlashEndsAListingOfSeveralPages) {
  std::filesystem::create_directory("data");
  for (int i = 0; i < 120; ++i) write_file("data/F" + std::to_string(1000 + i) + ".ffd", "x");
  start("/<dump>x");
  std::strcpy(params.data_path, "data/");
  list_signal_files();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_NE(dump_row(0, 23).find("F1110.ffd"), std::string::npos);  // still the first page
  EXPECT_FALSE(dump_contains(0, "F1115.ffd"));
  EXPECT_TRUE(dump_contains(0, " Strike any key to continue .... "));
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

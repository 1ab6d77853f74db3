// The directory listing of the signal files: five names a line, sorted, "None"
// for an empty directory, and page by page when the names fill more rows than
// its window has.
#include "files/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"

namespace {

class DirectoryListing : public WorkbenchTest {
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

// Names beyond what the window holds come page by page, each shown whole: the
// first page's rows are not written over by the names that follow.
TEST_F(DirectoryListing, MoreNamesThanTheWindowHoldsAreShownPageByPage) {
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

TEST_F(DirectoryListing, SlashEndsAListingOfSeveralPages) {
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

TEST_F(DirectoryListing, AnEmptyDirectoryListsNone) {
  start("<dump>x");
  list_signal_files();
  EXPECT_NE(dump_row(0, 1).find("None"), std::string::npos);
}

}  // namespace

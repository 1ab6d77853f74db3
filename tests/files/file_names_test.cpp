// File names: the '*' expansion with the counter, the DOS patterns matched
// without regard to case, and the sorted search of a directory.
#include "files/file_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/workbench_fixture.h"

namespace {

// A name without a star comes back unchanged and leaves the counter alone. Otherwise the text
// before the first star is cut to five characters, three digits follow and the rest is dropped:
// SIG*X* with 7 gives SIG007 and advances the counter once, not twice. After 999 the counter wraps
// to 0, so it keeps to three digits.
TEST(FileNames, StarExpandsToTheCounterWithinEightCharacters) {
  struct Case {
    const char* typed;
    int16_t counter;
    const char* name;
    int16_t counter_after;
  } cases[] = {
      {"TEST*", 41, "TEST041", 42},  {"TEST", 41, "TEST", 41},   {"ABCDEFG*", 41, "ABCDE041", 42},
      {"ABCDE*", 5, "ABCDE005", 6},  {"*", 0, "000", 1},         {"SIG*X*", 7, "SIG007", 8},
      {"LAST*", 999, "LAST999", 0},  {"ABCDEFGH", 3, "ABCDEFGH", 3},
  };
  for (const Case& c : cases) {
    int16_t counter = c.counter;
    EXPECT_EQ(expand_file_name(c.typed, &counter), c.name) << c.typed;
    EXPECT_EQ(counter, c.counter_after) << c.typed;
  }
}

// The pattern must cover the whole name, so a.ffd.bak fails *.ffd. A star may stand for nothing,
// as in .ffd, but a question mark takes exactly one character, so s?g.* refuses sg.x.
TEST(FileNames, PatternsMatchLikeDosWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.ffd", "SIG001.FFD", true}, {"*.ffd", "a.ffd", true},     {"*.ffd", "a.ffd.bak", false},
      {"*.ffd", "ffd", false},       {"*.ffd", ".ffd", true},      {"cx*.exe", "CXTASK.EXE", true},
      {"cx*.exe", "task.exe", false}, {"s?g.*", "SIG.x", true},    {"s?g.*", "sg.x", false},
      {"*a*b", "xxaxxb", true},      {"*a*b", "xxbxxa", false},   {"abc", "ABC", true},
  };
  for (const Case& c : cases) EXPECT_EQ(matches_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

class FileSearch : public WorkbenchTest {};

TEST_F(FileSearch, ListsOrdinaryMatchingFilesSortedByName) {
  for (const char* name : {"b.ffd", "A.FFD", "c.ffd", "notes.txt", ".hidden.ffd", "a2.ffd"})
    write_file(name, "x");
  // The name matches the pattern, but a directory is no ordinary file and must stay out of the
  // list.
  std::filesystem::create_directory("dir.ffd");
  std::filesystem::create_directory("data");
  write_file("data/Z.ffd", "x");
  write_file("data/y.FFD", "x");
  EXPECT_EQ(find_matching_files("*.ffd"), (std::vector<std::string>{"A.FFD", "a2.ffd", "b.ffd", "c.ffd"}));
  // Sorting ignores case: in byte order Z would come before y. The names come back without their
  // directory.
  EXPECT_EQ(find_matching_files("data/*.ffd"), (std::vector<std::string>{"y.FFD", "Z.ffd"}));
  EXPECT_TRUE(find_matching_files("nowhere/*.ffd").empty());

  start("");
  std::strcpy(params.data_path, "data/");
  EXPECT_EQ(signal_file_path("NAME"), "data/NAME.ffd");
}

}  // namespace

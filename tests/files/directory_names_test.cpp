// The case-blind look-up's kept listings: they follow every change of the
// directory (files made, renamed, removed, by us or by another process, and the
// directory itself replaced), and a directory that fills is read only once.
#include "files/directory_names.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/workbench_fixture.h"
#include "support/run_program.h"

namespace {

using Names = std::vector<std::string>;

class DirectoryNames : public WorkbenchTest {};

TEST_F(DirectoryNames, TheLookUpFollowsEveryChangeOfTheDirectory) {
  std::filesystem::create_directory("d");
  EXPECT_EQ(find_file_case_blind("d/sig.ffd"), "");
  write_file("d/SIG.FFD", "x");
  EXPECT_EQ(find_file_case_blind("d/sig.ffd"), "d/SIG.FFD");
  write_file("d/Sig.ffd", "x");  // two case variants: the first in name order
  EXPECT_EQ(names_without_case("d", "sIG.ffd"), (Names{"SIG.FFD", "Sig.ffd"}));
  std::rename("d/SIG.FFD", "d/other.ffd");
  EXPECT_EQ(find_file_case_blind("d/sig.ffd"), "d/Sig.ffd");
  std::remove("d/Sig.ffd");
  EXPECT_EQ(find_file_case_blind("d/sig.ffd"), "");
  // Another process's change arrives the same way.
  run_command("touch d/SIG.FFD");
  EXPECT_EQ(find_file_case_blind("d/sig.ffd"), "d/SIG.FFD");
  // Only regular files count; the name of a directory is not a signal file.
  std::filesystem::create_directory("d/DIR.FFD");
  EXPECT_EQ(find_file_case_blind("d/dir.ffd"), "");
  EXPECT_EQ(names_without_case("d", "dir.ffd"), Names{"DIR.FFD"});
}

TEST_F(DirectoryNames, ADirectoryReplacedUnderTheSamePathIsReadAfresh) {
  std::filesystem::create_directory("d");
  write_file("d/OLD.FFD", "x");
  EXPECT_EQ(find_file_case_blind("d/old.ffd"), "d/OLD.FFD");
  std::rename("d", "gone");
  std::filesystem::create_directory("d");
  write_file("d/NEW.FFD", "x");
  EXPECT_EQ(find_file_case_blind("d/old.ffd"), "");
  EXPECT_EQ(find_file_case_blind("d/new.ffd"), "d/NEW.FFD");
  // The old directory is still found under its new path.
  EXPECT_EQ(find_file_case_blind("gone/old.ffd"), "gone/OLD.FFD");
  EXPECT_TRUE(names_without_case("nowhere", "x.ffd").empty());
}

TEST_F(DirectoryNames, AFillingDirectoryIsReadOnce) {
  std::filesystem::create_directory("d");
  EXPECT_EQ(find_file_case_blind("d/r000.ffd"), "");
  const long reads = directory_reads();
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/R%03d.ffd", i);
    write_file(name, "x");
    std::snprintf(name, sizeof name, "d/r%03d.FFD", i);
    EXPECT_EQ(find_file_case_blind(name).substr(2, 4), "R" + std::string(name + 3, 3));
    std::snprintf(name, sizeof name, "d/R%03d.ffd", i + 1);
    ASSERT_EQ(find_file_case_blind(name), "");
  }
  EXPECT_EQ(directory_reads(), reads);
}

}  // namespace

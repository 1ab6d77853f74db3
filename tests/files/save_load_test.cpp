// The save and load dialogs driven by key scripts: the memory field, the
// overwrite question, the '#' counter dialog and the '*' expansion, the
// description and the label buffer, and the errors 18 and 26.
#include "files/save_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/label.h"
#include "files/ramp_files.h"
#include "files/workbench_fixture.h"

namespace {

class SaveLoad : public WorkbenchTest {
 protected:
  static bool any_row_has(const std::vector<std::string>& rows, const std::string& text) {
    for (const auto& row : rows)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SaveLoad, SavesTheChosenMemoryInEitherFormUnderTheDataPath) {
  struct Case {
    void (*save)();
    char domain;
    const std::string* file;
  } cases[] = {{save_binary, 'T', &kBinaryRamp}, {save_ascii, 'F', &kAsciiRamp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);
    std::filesystem::remove_all("sig");
    std::filesystem::create_directory("sig");
    start("<dump>1RAMP<Enter>Ramp<Enter>");
    std::strcpy(params.data_path, "sig/");
    fill(1, kRampRe, kRampIm, c.domain, "Old label");
    c.save();
    EXPECT_EQ(read_file("sig/RAMP.ffd"), *c.file);
    EXPECT_EQ(session.active_memory, 1);
    EXPECT_STREQ(memory(1).descriptor.file_name, "RAMP");
    EXPECT_STREQ(memory(1).descriptor.description, "Ramp");
    EXPECT_STREQ(label_buffer, "Ramp");
    auto rows = dump_rows(0);
    EXPECT_TRUE(any_row_has(rows, " Save signal to file "));
    EXPECT_TRUE(any_row_has(rows, "Memory [ 0,1 ]  0"));
  }
}

TEST_F(SaveLoad, TheMemoryFieldAsksAgainUntilItHoldsZeroOrOne) {
  start("21X<Enter><Enter>");
  fill(1, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_EQ(read_file("X.ffd"), kBinaryRamp);
}

TEST_F(SaveLoad, AnExistingFileIsOverwrittenOnlyWhenConfirmed) {
  write_file("TEST.FFD", "old");
  // 'n' and Enter refuse and ask for a new name; 'y' confirms.
  start("0TEST<Enter><dump>n" "TEST<Enter><Enter>" "NEW<Enter>First<Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  EXPECT_TRUE(any_row_has(dump_rows(0), "File already exists !  Overwrite [ Y,N ]  ? "));
  EXPECT_EQ(read_file("TEST.FFD"), "old");
  EXPECT_TRUE(exists("NEW.ffd"));
  EXPECT_FALSE(exists("TEST.ffd"));

  start("0TEST<Enter>yRamp<Enter>" "0test<Enter>yRamp<Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  EXPECT_EQ(read_file("TEST.ffd"), kBinaryRamp);
  // The file overwritten was the upper-case one: it is replaced, not kept beside.
  EXPECT_FALSE(exists("TEST.FFD"));
  EXPECT_EQ(find_matching_files("*.ffd"), (std::vector<std::string>{"NEW.ffd", "TEST.ffd"}));

  memory(0).re[0] = 4.0;
  save_binary();
  EXPECT_EQ(find_matching_files("*.ffd"), (std::vector<std::string>{"NEW.ffd", "test.ffd"}));
  EXPECT_EQ(read_file("test.ffd").substr(9, 8), std::string("\0\0\0\0\0\0\x10\x40", 8));  // 4.0
}

TEST_F(SaveLoad, TheOverwriteQuestionIsAskedForTheNameAsItWillBeSaved) {
  // A first run saved X000; the counter starts at 0 again in the next run.
  start("0X*<Enter>Ramp<Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  ASSERT_EQ(read_file("X000.ffd"), kBinaryRamp);

  // N asks for a new name and leaves the counter; Y overwrites X000 and advances it.
  start("0X*<Enter><dump>n" "<dump>X*<Enter>y" "Again<Enter>");
  fill(0, {4.0}, {}, 'T', "Again");
  save_binary();
  EXPECT_TRUE(any_row_has(dump_rows(0), "File already exists !  Overwrite [ Y,N ]  ? "));
  EXPECT_FALSE(any_row_has(dump_rows(1), "File already exists !"));
  EXPECT_TRUE(any_row_has(dump_rows(1), "Filename :      "));  // emptied for a new name
  EXPECT_EQ(read_file("X000.ffd").substr(2, 5), "Again");
  EXPECT_EQ(session.file_counter, 1);

  // N, then a plain new name: X000 stays, the counter is not touched.
  start("0X*<Enter>n" "NEW<Enter>New<Enter>" "0Y*<Enter><dump>Free<Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  EXPECT_EQ(read_file("X000.ffd").substr(2, 5), "Again");
  EXPECT_TRUE(exists("NEW.ffd"));
  EXPECT_EQ(session.file_counter, 0);
  // No file under the expanded name: no question, even though "Y*" was typed.
  write_file("Y*.ffd", "a file named as typed");
  save_binary();
  EXPECT_FALSE(any_row_has(dump_rows(0), "File already exists !"));
  EXPECT_TRUE(exists("Y000.ffd"));
  EXPECT_EQ(read_file("Y*.ffd"), "a file named as typed");
}

TEST_F(SaveLoad, TheCounterDialogSetsTheCounterThatStarExpandsTo) {
  start("0#<Enter><dump>41<Enter>" "0TEST*<Enter>Ramp<Enter>" "0TEST<Enter>Ramp<Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  EXPECT_TRUE(any_row_has(dump_rows(0), "Auto increment counter [ 0 - 999 ]     "));
  EXPECT_EQ(session.file_counter, 41);
  EXPECT_TRUE(find_matching_files("*.ffd").empty());
  save_binary();
  EXPECT_EQ(read_file("TEST041.ffd"), kBinaryRamp);
  EXPECT_STREQ(memory(0).descriptor.file_name, "TEST041");
  EXPECT_EQ(session.file_counter, 42);
  save_binary();
  EXPECT_TRUE(exists("TEST.ffd"));
  EXPECT_EQ(session.file_counter, 42);

  // The load dialog has the same counter dialog, one row higher; nothing is read.
  start("1#<Enter><dump>7<Enter>");
  const std::string before = memory_image(1);
  load_signal();
  EXPECT_EQ(session.file_counter, 7);
  EXPECT_EQ(memory_image(1), before);
  EXPECT_TRUE(error_log().empty());
  auto rows = dump_rows(0);
  EXPECT_TRUE(any_row_has(rows, " Load signal to memory "));
  EXPECT_NE(rows[10].find("Auto increment counter [ 0 - 999 ]"), std::string::npos);
}

TEST_F(SaveLoad, LoadsAnUpperCaseDosFileThroughTheCounterAndEmptiesTheLabel) {
  write_file("SIG007.FFD", kDosAsciiRamp);
  start("1SIG*<Enter>" "<Enter>");
  session.file_counter = 7;
  std::strcpy(label_buffer, "before");
  load_signal();
  SignalMemory m = memory(1);
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_EQ(session.file_counter, 8);
  EXPECT_STREQ(m.descriptor.file_name, "SIG007");
  EXPECT_STREQ(m.descriptor.description, "Ramp");
  EXPECT_EQ(m.descriptor.domain, 'F');
  ASSERT_EQ(m.descriptor.nb_points, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.re[i], kRampRe[i]);
    EXPECT_EQ(m.im[i], kRampIm[i]);
  }
  EXPECT_STREQ(label_buffer, "");
  label_memory();  // Enter keeps the empty proposal
  EXPECT_STREQ(m.descriptor.description, "");
}

TEST_F(SaveLoad, TheDescriptionFieldProposesTheChosenMemorysDescription) {
  // Enter keeps the proposal; a '#' name saves nothing but leaves the chosen
  // memory's description in the label buffer.
  start("1KEEP<Enter><dump><Enter>" "0#<Enter>3<Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Zero's label");
  fill(1, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  EXPECT_TRUE(any_row_has(dump_rows(0), "Description : Ramp"));
  EXPECT_EQ(read_file("KEEP.ffd"), kBinaryRamp);
  EXPECT_STREQ(memory(1).descriptor.description, "Ramp");
  EXPECT_STREQ(label_buffer, "Ramp");

  std::strcpy(memory(0).descriptor.file_name, "ZERO");
  const std::string before = memory_image(0);
  save_binary();
  EXPECT_EQ(session.active_memory, 0);
  EXPECT_EQ(session.file_counter, 3);
  EXPECT_STREQ(label_buffer, "Zero's label");
  EXPECT_EQ(memory_image(0), before);
  EXPECT_EQ(find_matching_files("*.ffd"), std::vector<std::string>{"KEEP.ffd"});
}

TEST_F(SaveLoad, AfterASaveTheLabelDialogProposesTheDescriptionSaved) {
  start("0LAB<Enter>Saved text<Enter>" "<dump><Enter>");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_binary();
  session.active_memory = 1;
  label_memory();
  EXPECT_TRUE(any_row_has(dump_rows(0), " Set Label "));
  EXPECT_TRUE(any_row_has(dump_rows(0), "Description  Saved text"));
  EXPECT_STREQ(memory(1).descriptor.description, "Saved text");
}

TEST_F(SaveLoad, LoadFailuresAreReportedAndTheMemoryKept) {
  write_file("BAD.ffd", bytes("TBbig\n\x88\x13"));
  start("0NOPE<Enter>A" "0BAD<Enter>A");
  fill(0, {1.0, 2.0}, {}, 'T', "Kept");
  const std::string before = memory_image(0);
  load_signal();
  EXPECT_NE(error_log().find("#018"), std::string::npos);
  EXPECT_NE(error_log().find("Open 'NOPE.ffd' error."), std::string::npos);
  load_signal();
  EXPECT_NE(error_log().find("#026"), std::string::npos);
  EXPECT_NE(error_log().find("I/O Error with file 'BAD.ffd' !"), std::string::npos);
  EXPECT_EQ(memory_image(0), before);
}

TEST_F(SaveLoad, SaveFailuresAreReportedAsError26) {
  start("0X<Enter>D<Enter>A" "0<Enter>D<Enter>A");
  std::strcpy(params.data_path, "nodir/");
  fill(0, kRampRe, kRampIm, 'T', "Ramp");
  save_ascii();
  EXPECT_NE(error_log().find("I/O Error with file 'nodir/X.ffd' !"), std::string::npos);
  params.data_path[0] = '\0';
  save_ascii();  // an empty name
  EXPECT_NE(error_log().find("I/O Error with file '.ffd' !"), std::string::npos);
  EXPECT_FALSE(exists(".ffd"));
}

}  // namespace

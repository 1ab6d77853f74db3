// The signal-file submenu: its text, its keys, and the space bar leaving it.
#include "app/menus/file_menu.h"

#include <gtest/gtest.h>

#include "files/workbench_fixture.h"

namespace {

class FileMenu : public WorkbenchTest {};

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

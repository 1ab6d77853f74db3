// The statistics submenu: its text and the operation behind each key.
#include "app/menus/statistics_menu.h"

#include <gtest/gtest.h>

#include "files/workbench_fixture.h"

namespace {

class StatisticsMenu : public WorkbenchTest {};

TEST_F(StatisticsMenu, TheStatisticsSubmenuDispatchesItsKeys) {
  // M toggles, S opens the sigma submenu (S sums there, space leaves it), D runs
  // the moments of the empty memory 1 (error 5), space leaves.
  start("<dump>MSS DA ");
  statistics_menu();
  EXPECT_EQ(dump_row(0, 18), "Select Statistics submenu :");
  EXPECT_EQ(dump_row(0, 19),
            "moments_of_the_(D)istribution  (C)lass_Analysis  (S)um_\xCE\xA3  (M)emory");
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_EQ(sigma_memory.total, 1.0);
  EXPECT_NE(error_log().find("#005"), std::string::npos);
}

}  // namespace

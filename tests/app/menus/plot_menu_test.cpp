// The plot submenu: its text and the memory toggle.
#include "app/menus/plot_menu.h"

#include <gtest/gtest.h>

#include "files/workbench_fixture.h"

namespace {

class PlotMenu : public WorkbenchTest {};

TEST_F(PlotMenu, TheSubmenuShowsItsTextsAndTogglesTheMemory) {
  start("<dump>M<Esc> ");
  plot_menu();
  EXPECT_EQ(dump_row(0, 18), "Select Plot Submenu :");
  EXPECT_EQ(dump_row(0, 19), "(S)etup_for_graphics   (P)lot   (E)xecute_an_autoplot   (M)emory");
  EXPECT_EQ(session.active_memory, 1);
}

}  // namespace

// The real-time ADC submenu: error 2 without the interface, its text, the
// memory toggle, and the beep for a key it does not list.
#include "app/menus/realtime_adc_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "acquire/acquisition.h"
#include "acquire/acquisition_fixture.h"
#include "core/session.h"
#include "pc/pc.h"

namespace {

class RealtimeAdcMenu : public AcquisitionTest {};

TEST_F(RealtimeAdcMenu, SubmenuRefusesWithoutTheInterfaceAndRunsItsKeys) {
  begin("A");
  params.adc_present = 0;
  realtime_adc_menu();
  EXPECT_NE(error_log().find("#002"), std::string::npos);
  EXPECT_NE(error_log().find("ADC functions not supported."), std::string::npos);

  begin("<dump>M<dump>Q ");
  const int beeps = pc::beep_count();
  realtime_adc_menu();
  ASSERT_GE(dumps.size(), 2u);
  EXPECT_EQ(dump_row(0, 18), "Select Real Time ADC submenu :");
  EXPECT_EQ(dump_row(0, 19), "signal_(A)cquisition   (S)etup_ADC            (M)emory");
  EXPECT_EQ(dump_row(0, 20), "(E)xecute_an_autoplot  (P)erform_a_plot       (C)onvert_to_other_domain");
  EXPECT_EQ(dump_row(0, 21), "setup_for_(G)raphics");
  EXPECT_EQ(session.active_memory, 1);
  EXPECT_EQ(pc::beep_count(), beeps + 1);  // Q is no key of the menu
  EXPECT_EQ(adc_probe(), 1);
}

}  // namespace

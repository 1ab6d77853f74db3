// The generation submenu: the generators, the conversion and the memory toggle
// behind its keys, its text, and the random source running on between calls.
#include "app/menus/generator_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/session.h"
#include "generate/generator_fixture.h"
#include "generate/reference.h"
#include "support/screen.h"

namespace {

class GeneratorMenu : public GeneratorDialogTest {};

TEST_F(GeneratorMenu, TheSubmenuRunsItsGeneratorsConvertsAndToggles) {
  // s, Esc: the stored dual sine into memory 0; m: memory 1; w 1: Hanning into
  // it; c: its transform; m: back to memory 0; x h: nothing (R, P and E open the
  // real-time ADC submenu and the plots; h the help, whose missing files are told
  // until a key, the second x); space leaves.
  start("s<Esc>mw1<Enter>cmxhx<Space>");
  generator_menu();

  expect_record(0, 512, "Dual sinus", dual_sine(512, 10, 1, 0, 50, 0.5), 1e-12);
  EXPECT_EQ(session.active_memory, 0);
  const SignalMemory one = memory(1);
  EXPECT_EQ(one.descriptor.domain, 'F');
  EXPECT_EQ(one.descriptor.nb_points, 512);
  EXPECT_STREQ(one.descriptor.description, "Hanning");
  // The Hanning window 0.5 - 0.5 cos(2 pi i / N) has the bins 0.5 and -0.25, -0.25.
  for (int k = 0; k < 512; ++k) {
    const double want = k == 0 ? 0.5 : (k == 1 || k == 511) ? -0.25 : 0.0;
    ASSERT_NEAR(one.re[k], want, 1e-14) << "bin " << k;
    ASSERT_NEAR(one.im[k], 0.0, 1e-14) << "bin " << k;
  }
  const char* const texts[] = {
      "Select Generation submenu :",
      "(S)ignal   (N)oise   (W)indow    (R)eal_time_ADC...   (P)lot",
      "(E)xecute_an_autoplot            (C)onvert_to_other_domain",
      "(M)emory",
  };
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(starts_with(screen_row(18 + k), texts[k])) << screen_row(18 + k);
}

TEST_F(GeneratorMenu, TheSubmenuNoiseKeyAndTheRandomSourceRunningOn) {
  // The second noise generation of a run goes on with the draws after the first's.
  start("n<Esc>n<Esc><Space>");
  params.current_nb_points = 32;
  generator_menu();
  reference::Lcg lcg;
  for (int i = 0; i < 64; ++i) {
    const double want = (lcg.draw() - 16386) / 32767.0 * 1.0 * 2.0;
    if (i >= 32) {
      ASSERT_NEAR(memory(0).re[i - 32], want, 1e-12) << "point " << i - 32;
    }
  }
  EXPECT_STREQ(memory(0).descriptor.description, "Uniform");
}

}  // namespace

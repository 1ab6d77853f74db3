// End to end: what the dialogs keep, on the real program with key scripts. Esc
// stores no value its field refused (the settings file after the run shows it),
// the macro dialog keeps the run delay, the point editor keeps the points it was
// not told to change, and class limits too wide for their fields are clamped.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/system_parameters.h"
#include "support/run_program.h"

namespace {

class DialogValues : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir();
    setup_work_dir(dir_);
  }
  // Settings with values of their own where the dialogs below show them.
  static SystemParameters known_settings() {
    SystemParameters p = default_parameters();
    p.baud_rate = 9600;
    p.wait_ticks = 5;
    p.window_type = 2;
    p.signal_type = 3;
    p.signal_source = 4;
    return p;
  }
  void write_settings(const SystemParameters& p) {
    write_file(dir_ + "/SYSPAR.FFT", std::string(reinterpret_cast<const char*>(&p), sizeof p));
  }
  SystemParameters read_settings() const {
    SystemParameters p{};
    const std::string bytes = read_file(dir_ + "/SYSPAR.FFT");
    EXPECT_EQ(bytes.size(), 746u);
    if (bytes.size() == sizeof p) std::memcpy(&p, bytes.data(), sizeof p);
    return p;
  }
  static bool has(const std::vector<std::string>& screen, const std::string& text) {
    for (const std::string& row : screen)
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  std::string dir_;
};

// Each script leaves a form with Esc after typing a value the form refuses, then
// quits; the settings written at the exit hold the value the form opened with.
TEST_F(DialogValues, EscStoresNoRefusedValueInTheSettings) {
  struct Case {
    const char* keys;
    double baud, wait;
    int window, source, signal;
  } cases[] = {
      // The acquisition set-up (command SAC) starts on the window type.
      {"CSAC<Up><Up>20000<Esc>SMEQY", 9600, 5, 2, 4, 3},
      {"CSAC<Up>0<Esc>SMEQY", 9600, 5, 2, 4, 3},
      {"CSAC5<Esc>SMEQY", 9600, 5, 2, 4, 3},
      {"CSAC<Down>12<Esc>SMEQY", 9600, 5, 2, 4, 3},
      // What the form accepted is stored.
      {"CSAC<Up><Up>2400<Enter>7<Enter>1<Esc>SMEQY", 2400, 7, 1, 4, 3},
      // The signal's general form starts on the signal type.
      {"GS9<Enter><Esc> QY", 9600, 5, 2, 4, 3},
      {"GS<Up>7<Esc> QY", 9600, 5, 2, 4, 3},
      {"GS5<Esc> QY", 9600, 5, 2, 4, 5},
      // The window generator: 7 is refused, the Hamming window of the settings is made.
      {"GW7<Esc> QY", 9600, 5, 2, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    write_settings(known_settings());
    ProgramRun run = run_program(dir_, "-l", c.keys);
    EXPECT_EQ(run.status, 0);
    const SystemParameters p = read_settings();
    EXPECT_EQ(double{p.baud_rate}, c.baud);
    EXPECT_EQ(double{p.wait_ticks}, c.wait);
    EXPECT_EQ(int{p.window_type}, c.window);
    EXPECT_EQ(int{p.signal_source}, c.source);
    EXPECT_EQ(int{p.signal_type}, c.signal);
  }
}

// A window type out of range when the form opened is still no window (error 27);
// one typed over and abandoned with Esc gives back the window of the settings.
TEST_F(DialogValues, TheWindowGeneratorReportsOnlyAWindowTypeItOpenedWith) {
  SystemParameters p = known_settings();
  p.window_type = 0;
  write_settings(p);
  ProgramRun none = run_program(dir_, "-l", "GW7<Esc><dump>A QY");
  ASSERT_GE(none.screens().size(), 1u);
  EXPECT_TRUE(has(none.screens()[0], "Code : #27"));
  EXPECT_TRUE(has(none.screens()[0], "No window selected."));

  write_settings(known_settings());
  ProgramRun hamming = run_program(dir_, "-l", "GW7<Esc><dump> QY");
  ASSERT_GE(hamming.screens().size(), 1u);
  EXPECT_FALSE(has(hamming.screens()[0], "Code : #"));
  EXPECT_EQ(hamming.screens()[0][12].substr(0, 55).find("Hamming") != std::string::npos, true)
      << hamming.screens()[0][12];
}

// The factor 10001 abandoned with Esc scales by the 1 the dialog showed, and a
// first point past the end abandoned with Esc lists from 0: all three listings
// of the generated signal are the same.
TEST_F(DialogValues, EscDropsARefusedFactorAndARefusedFirstPoint) {
  const std::string keys =
      "GS<Enter><Enter><Enter><Enter><Enter><Enter> "  // a 512-point dual sine
      "AP<Enter><dump>/x"                              // its first page, then stop
      "F10001<Esc>"                                    // the factor refused, abandoned
      "P<Enter><dump>/x"
      "P9999<Esc><dump>/x"                             // first point 9999 of 0 .. 511
      "  QY";
  ProgramRun run = run_program(dir_, "-l", keys);
  EXPECT_EQ(run.status, 0);
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 3u);
  EXPECT_EQ(screens[0][2].substr(0, 14), "#    0 Real = ");
  EXPECT_EQ(screens[0][6].substr(0, 14), "#    4 Real = ");
  EXPECT_NE(screens[0][6].substr(14, 11), "+0.0000e+00");  // a value a factor would change
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_EQ(screens[2], screens[0]);
}

// -x with a run delay: the macro dialog, by XUM in command mode or E in the
// main menu, shows that delay, and accepting the dialog keeps it.
TEST_F(DialogValues, TheMacroDialogShowsAndKeepsTheRunDelay) {
  ProgramRun run = run_program(dir_, "-x 18", "XUM<dump><Enter>XUM<dump><Enter>SMEE<dump><Enter>QY");
  EXPECT_EQ(run.status, 0);
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 3u);
  for (size_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(has(screens[s], "Rundelay [ 0 - 1000 ] 18 "));
    EXPECT_TRUE(has(screens[s], "Filename to run   :   zqauto"));
  }
}

// A signal file of exact doubles: points a user walks through with Enter come
// back to the bit, and a part typed over takes the typed value.
std::string binary_signal(const std::vector<double>& re, const std::vector<double>& im) {
  std::string bytes = "TBExact\n";
  const uint16_t count = static_cast<uint16_t>(re.size());
  bytes += static_cast<char>(count & 0xFF);
  bytes += static_cast<char>(count >> 8);
  for (const auto* part : {&re, &im})
    for (double v : *part) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  return bytes;
}

TEST_F(DialogValues, ThePointEditorKeepsEveryPartThatWasNotTypedOver) {
  const std::vector<double> re = {1e12, 1.0 / 3.0, -1e300};
  const std::vector<double> im = {-2.0 / 3.0, 5e-7, 123456789.125};
  write_file(dir_ + "/EXACT.ffd", binary_signal(re, im));
  // Load into memory 0, walk through every point window (the third with a new
  // imaginary part), save as a binary file.
  ProgramRun run = run_program(dir_, "-l",
                               "IL0EXACT<Enter> "
                               "AO<Enter><Enter><Enter><Enter><Enter><Enter>-4<Enter> "
                               "IS0AFTER<Enter><Enter> QY");
  EXPECT_EQ(run.status, 0);
  std::vector<double> want_im = im;
  want_im[2] = -4.0;
  const std::string after = read_file(dir_ + "/AFTER.ffd");
  const std::string want = binary_signal(re, want_im);
  ASSERT_GE(after.size(), 48u);
  EXPECT_EQ(after.substr(after.size() - 48), want.substr(want.size() - 48));
}

// The statistics screen proposes the signal's minimum and maximum as the class
// limits; ones too wide for their fields are clamped, with a note, and used so.
TEST_F(DialogValues, ClassLimitsTooWideForTheirFieldsAreClampedAndUsed) {
  const std::vector<double> re = {-12345.678, 123456.5, 3.0, -2.0, 1.0, 0.5, 0.25, 7.0, 9.0, -4.0};
  write_file(dir_ + "/WIDE.ffd", binary_signal(re, std::vector<double>(re.size(), 0.0)));
  ProgramRun run = run_program(dir_, "-l", "IL0WIDE<Enter> TDx" "C<dump><Enter><Enter><Enter><Enter><dump>NN QY");
  EXPECT_EQ(run.status, 0);
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  EXPECT_TRUE(has(screens[0], "Lower class [ -1000 - +1000 ]  -1000.0000"));
  EXPECT_TRUE(has(screens[0], "Upper class [ -1000 - +1000 ]  +1000.0000"));
  EXPECT_TRUE(has(screens[0], "Note : limits clamped into -1000 .. +1000"));
  EXPECT_TRUE(has(screens[1], "Lower and upper limits were : -1000.000000 , 1000.000000"));
}

}  // namespace
